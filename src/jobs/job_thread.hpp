// How a job comes to life and ends: the claim, the id and the answer channel made on the
// caller's thread, then a thread of its own that releases the claim and unregisters the id before
// it reports the job's one final event.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_handle.hpp"
#include "core/result.hpp"
#include "jobs/answer_channel.hpp"
#include "jobs/answer_dto.hpp"
#include "jobs/job_event.hpp"
#include "jobs/job_registry.hpp"

namespace morvik::jobs {

// What a start command hands a spawner, besides the job's own inputs.
struct JobStart {
    app::AppHandle* app = nullptr;
    std::shared_ptr<JobRegistry> registry;
    std::filesystem::path known_hosts_path;  // known_hosts.json, where the job saves host keys
    std::string claim;                       // the path text to claim, exactly as the caller sent it
    std::optional<std::string> key_path;     // the SSH key file, or none
    bool use_agent = false;
};

// A running job as its thread sees it; owned by the thread.
class RunningJob {
public:
    RunningJob(JobStart start, ClaimTicket ticket, std::string id, AnswerReceiver answers);
    RunningJob(const RunningJob&) = delete;
    RunningJob& operator=(const RunningJob&) = delete;

    const JobStart& start() const { return start_; }
    app::AppHandle& app() const { return *start_.app; }
    const std::string& id() const { return id_; }
    AnswerReceiver& answers() { return answers_; }

    void publish(const JobEvent& event) const;
    // Releases the claim, then unregisters the id; once. From here a new job for the path can
    // start and answers to the id are refused.
    void close();
    // Closes, then publishes the final event; anything after the first final event is dropped.
    void finish(const JobEvent& event);

private:
    JobStart start_;
    ClaimTicket ticket_;
    std::string id_;
    AnswerReceiver answers_;
    bool closed_ = false;
    bool finished_ = false;
};

// The work of a job's thread; it ends by calling finish.
using JobBody = std::move_only_function<void(RunningJob&)>;

// Claims the path, makes the id and the answer channel, registers it and starts the body on a
// new thread (2 MiB of stack, nobody waits for it); answers the id. A fault escaping the body
// ends the job with "failed" and its text. Errors: the claim's ("a job is already running for
// {path}", "job lock poisoned"), and "could not start a thread for the job: {cause}" when the
// system refuses a thread (the claim and the registration are undone).
Result<std::string> spawn_job(JobStart start, JobBody body);

}  // namespace morvik::jobs
