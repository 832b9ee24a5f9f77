// The fleet client's one shared value: everything it knows behind one mutex, the status the
// window sees ("fleet-status"), and the counters that order connections and status events.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/event_sink.hpp"
#include "core/json_record.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"
#include "fleet/fleet_runtime.hpp"
#include "fleet/identity.hpp"
#include "fleet/outgoing_queue.hpp"
#include "fleet/reply_slot.hpp"
#include "fleet/served_calls.hpp"
#include "wire/grend_cert.hpp"
#include "wire/server_messages.hpp"

namespace morvik::fleet {

// This machine's published status of one repository, kept under its origin URL.
struct LocalStatus {
    std::string repo_id;
    json::Value status;  // the FleetRepoStatus
    std::string path;    // the folder exactly as the status read was asked for
};

// A job this machine started on another machine. While its buffered events are being emitted it
// is `flushing`: events that arrive meanwhile join the buffer, so the window sees them in order.
struct RemoteJob {
    std::string machine;
    bool flushing = false;
    std::vector<json::Value> buffered;
};

// Events of a job that arrived before the reply that names it.
struct EarlyJobEvents {
    std::string machine;
    std::string job_id;
    std::vector<json::Value> events;
};
inline constexpr std::size_t max_early_jobs = 16;

// Events of a local job published before a remote call may register it as the caller's.
struct LocalJobEvents {
    std::string job_id;
    std::vector<json::Value> events;
};

struct FleetState {
    std::optional<Identity> identity;
    std::string state;  // "off", "connecting", "online" or "refused"
    std::optional<std::string> note;
    std::optional<std::uint64_t> retry_in;
    std::optional<wire::GrendCert> cert;
    std::vector<wire::MachineInfo> machines;
    std::deque<std::shared_ptr<ReplySlot<wire::FromServer>>> pending_replies;
    std::map<std::string, std::shared_ptr<ReplySlot<Result<json::Value>>>> pending_calls;
    std::shared_ptr<OutgoingQueue> outgoing;
    std::set<std::string> revoked_keys;
    std::map<std::string, LocalStatus> local_statuses;
    std::map<std::pair<std::string, std::string>, json::Value> statuses;  // (machine, URL key)
    std::map<std::string, std::string> served_jobs;  // job id to the machine that started it here
    // The calls served, until their sessions end; locked on its own, so that a call is checked
    // and recorded without holding the fleet lock.
    std::shared_ptr<ServedCalls> served_calls = std::make_shared<ServedCalls>();
    std::deque<LocalJobEvents> local_job_events;   // at most 16
    std::map<std::string, RemoteJob> remote_jobs;  // by job id
    std::deque<EarlyJobEvents> early_job_events;   // at most 16
    bool joining = false;                          // a join runs: a second one is refused
    std::uint64_t generation = 0;
    std::uint64_t revision = 0;
};

FleetState new_fleet_state();

// The protocol's seconds: a second by default, a few milliseconds in tests that run on the real
// clock. Every wait of the fleet (back-offs, socket limits, reply slots) is measured on the
// program's clock, so a test that puts a ManualClock in place moves them by hand instead.
struct FleetTiming {
    std::chrono::milliseconds second{1000};
    std::chrono::milliseconds of(std::uint64_t seconds) const { return second * seconds; }
};

// Runs a command another machine called (the remote dispatcher, which the command layer provides):
// (calling machine, command, args) to the answer or its error text. Runs on a blocking thread.
using RemoteCommandRunner = std::function<Result<json::Value>(
    const std::string& from, const std::string& command, const json::Value& args)>;

struct FleetShared {
    std::mutex mutex;
    FleetState state = new_fleet_state();
    FleetTiming timing;
    RemoteCommandRunner run_remote_command;  // set once at setup, before any connection
    FleetRuntime runtime;
};

struct Fleet {
    std::filesystem::path identity_path;
    std::shared_ptr<FleetShared> shared;
};

// The state under its lock. std::mutex is never poisoned: a panicking holder leaves the state as
// it was, and the next holder takes it over unchanged.
struct FleetGuard {
    std::unique_lock<std::mutex> lock;
    FleetState& state;
    FleetState* operator->() { return &state; }
};
FleetGuard lock_fleet(FleetShared& shared);
inline FleetGuard lock_fleet(const Fleet& fleet) {
    return lock_fleet(*fleet.shared);
}

// How one attempt of the connection task ended.
struct Stopped {
    std::string note;
};
struct Dropped {};
struct Failed {
    std::string note;
};
using ConnectionEnd = std::variant<Stopped, Dropped, Failed>;

struct FleetStatus {
    bool joined = false;
    std::optional<std::string> machine{};
    std::optional<std::string> join_string{};
    std::string state{};
    std::optional<std::string> note{};
    std::optional<std::uint64_t> retry_in{};
    std::vector<wire::MachineInfo> machines{};
    std::optional<std::int64_t> grend_until{};
    std::uint64_t revision = 0;
    friend bool operator==(const FleetStatus&, const FleetStatus&) = default;
};

constexpr auto json_shape(json::Tag<FleetStatus>) {
    using json::field;
    return json::record<FleetStatus>(
        "FleetStatus", field("joined", &FleetStatus::joined), field("machine", &FleetStatus::machine),
        field("join_string", &FleetStatus::join_string), field("state", &FleetStatus::state),
        field("note", &FleetStatus::note), field("retry_in", &FleetStatus::retry_in),
        field("machines", &FleetStatus::machines), field("grend_until", &FleetStatus::grend_until),
        field("revision", &FleetStatus::revision));
}

// Loads the identity (none when fleet.json is missing or unreadable); "connecting" with one,
// "off" without.
Fleet new_fleet(const std::filesystem::path& identity_path, FleetTiming timing = {});

FleetStatus status_snapshot(const FleetState& state);
// The command fleet_status: the snapshot, revision unchanged.
FleetStatus fleet_status(const Fleet& fleet);
// Raises the revision and takes the snapshot in one locked step, then emits "fleet-status".
void emit_fleet_status(app::EventSink& events, FleetShared& shared);

// Hands a frame to the current connection; "not connected to Grendak" without one.
Status queue_frame(FleetState& state, wire::Frame frame);

// Whole seconds since the Unix epoch, 0 before it.
std::int64_t unix_now();

}  // namespace morvik::fleet
