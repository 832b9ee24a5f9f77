// Repository statuses in the fleet: this machine's kept and published records, sending them to
// the other machines, and the grid of every machine's repositories.
#pragma once

#include <optional>
#include <string>

#include "app/event_sink.hpp"
#include "core/json_value.hpp"
#include "fleet/fleet_state.hpp"
#include "fleet/remote_url_key.hpp"
#include "git/snapshot/repo_status.hpp"

namespace morvik::fleet {

// The FleetRepoStatus record, keys in ascending order.
json::Value make_fleet_repo_status(const std::string& url, const RepoLabels& labels,
                                   const git::RepoStatus& status, std::int64_t at);

// The object with its members in ascending key order, without "at".
json::Value status_keys_except_at(const json::Value& status);

// Records the status of a library repository with an origin (kept also while in no fleet) and,
// when it differs from the kept one in more than "at" and this machine is in a fleet, sends it to
// the other machines and emits "fleet-statuses". Never fails the read that called it.
void publish_repo_status(const Fleet& fleet, app::EventSink& events, const std::optional<RepoLabels>& labels,
                         const std::string& path, const git::RepoStatus& status);

// Seals the kept statuses (all, or the one under `url`) for every other machine (or the one
// named) and queues one relay each; nothing without an identity or a connection.
void send_statuses(FleetShared& shared, const std::optional<std::string>& machine,
                   const std::optional<std::string>& url);

// {"here": this machine's name or null, "reports": one row per repository per machine}.
json::Value fleet_grid(const Fleet& fleet);

}  // namespace morvik::fleet
