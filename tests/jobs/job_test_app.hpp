// An application for job tests: the shared state registered as the setup step does, and the
// "job-event" payloads it was given, which a test can wait for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_handle.hpp"
#include "app/app_state.hpp"
#include "core/json_nlohmann.hpp"
#include "jobs/job_registry.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {

// Answers at once with no, no folder or nothing, so a job that asks the user cannot hang a test.
class NoJobDialogs : public app::Dialogs {
public:
    bool confirm(const std::string&, const std::string&, const std::string&) override { return false; }
    std::optional<std::string> pick_folder() override { return std::nullopt; }
    void tell(const std::string&, const std::string&) override {}
};

// Jobs report through `emit` while the test waits in one of the `wait_for` functions; `mutex_`
// guards the list of events between them.
class JobTestApp : public app::AppHandle {
public:
    using Json = nlohmann::ordered_json;

    JobTestApp() : state_(std::make_shared<app::AppState>()) {
        // All stored files lie in the temporary folder, so tests neither read nor change the
        // user's own.
        state_->known_hosts_path = data_ / "known_hosts.json";
        state_->library_path = data_ / "library.json";
        state_->remote_checks_path = data_ / "remote-checks.json";
        state_->agent_access_path = data_ / "agent-access.json";
        state_->jobs = jobs::new_job_registry();
        registry_.manage(state_);
    }

    void emit(std::string_view event, const json::Value& payload) override {
        std::lock_guard lock{mutex_};
        // Other events are dropped but still wake the waiting test, which does no harm since it
        // checks its condition again.
        if (event == "job-event") events_.push_back(json::to_nlohmann(payload));
        arrived_.notify_all();
    }
    app::Dialogs& dialogs() override { return dialogs_; }
    app::StateRegistry& registry() override { return registry_; }
    Result<std::filesystem::path> data_folder() override { return data_.path(); }

    app::AppState& state() { return *state_; }
    const TempDir& data() const { return data_; }

    // The events of the job so far, without the envelope.
    std::vector<Json> events_of(const std::string& id) {
        std::lock_guard lock{mutex_};
        return events_of_locked(id);
    }

    // The job's event number `index` (from 0), waiting up to 60 seconds for it.
    Json wait_for_event(const std::string& id, std::size_t index) {
        std::unique_lock lock{mutex_};
        // The condition runs with `mutex_` held, so it uses the `_locked` helper; `events_of`
        // would lock the same mutex a second time. Index 0 needs one event, hence the `>`.
        bool arrived = arrived_.wait_for(lock, std::chrono::seconds(60),
                                         [&] { return events_of_locked(id).size() > index; });
        if (!arrived) throw std::runtime_error("no event " + std::to_string(index) + " of job " + id);
        return events_of_locked(id)[index];
    }

    // The job's final event, waiting up to 60 seconds for it.
    Json wait_for_final(const std::string& id) {
        std::unique_lock lock{mutex_};
        // Only the latest event is looked at. If the job has already ended, this returns without
        // waiting.
        bool arrived = arrived_.wait_for(lock, std::chrono::seconds(60), [&] {
            auto events = events_of_locked(id);
            return !events.empty() && is_final(events.back());
        });
        if (!arrived) throw std::runtime_error("job " + id + " did not end");
        return events_of_locked(id).back();
    }

    // Every kind but these two counts as an end, so a new kind sent midway has to be added here,
    // or `wait_for_final` returns too early.
    static bool is_final(const Json& event) {
        return event["kind"] != "progress" && event["kind"] != "question";
    }

private:
    // The caller must hold `mutex_`. Events of one job keep the order in which they arrived.
    std::vector<Json> events_of_locked(const std::string& id) const {
        std::vector<Json> found;
        for (const auto& envelope : events_)
            if (envelope["job_id"] == id) found.push_back(envelope["event"]);
        return found;
    }

    // Declared first and so destroyed last, after the members below that use its paths.
    TempDir data_;
    std::shared_ptr<app::AppState> state_;
    NoJobDialogs dialogs_;
    app::StateRegistry registry_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Json> events_;
};

}  // namespace morvik::test
