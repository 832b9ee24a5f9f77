// An agent's jobs on its own thread.
#include "jobs/agent_jobs.hpp"

#include <functional>
#include <nlohmann/json.hpp>

#include "core/json_nlohmann.hpp"
#include "core/uuid.hpp"
#include "equiv/git_command_line.hpp"
#include "equiv/ssh_command_prefix.hpp"
#include "jobs/fetch_job.hpp"
#include "jobs/finish_job.hpp"
#include "jobs/job_registry.hpp"
#include "jobs/job_state.hpp"
#include "jobs/publish_job_event.hpp"
#include "network/credential_callback.hpp"

namespace morvik::jobs {
namespace {

// A job announced to the window, registered for answers; ends its registration when it goes.
class AgentJob {
public:
    AgentJob(app::AppHandle& app, const std::string& repo_id, const std::string& kind,
             const app::AgentJobWaits& waits)
        : app_(app), registry_(*job_state(app).jobs), id_(new_uuid_v4()) {
        auto answers = make_answer_channel();
        registry_.register_job(id_, std::move(answers.sender));
        answers_.emplace(std::move(answers.receiver));
        auto adoption = make_channel<AdoptionSignal>();
        registry_.enter_agent_job(id_, std::move(adoption.sender));
        nlohmann::ordered_json payload{{"job_id", id_}, {"repo_id", repo_id}, {"kind", kind}};
        app_.emit("agent-job", json::from_nlohmann(payload));
        // Adopted or not, the job goes on: the wait only lets the window follow it from the start.
        (void)adoption.receiver.receive_for(waits.adoption);
        registry_.remove_agent_job(id_);
    }
    AgentJob(const AgentJob&) = delete;
    AgentJob& operator=(const AgentJob&) = delete;
    ~AgentJob() { unregister(); }

    const std::string& id() const { return id_; }
    AnswerReceiver& answers() { return *answers_; }
    void unregister() {
        if (!registered_) return;
        registered_ = false;
        registry_.unregister_job(id_);
    }

private:
    app::AppHandle& app_;
    JobRegistry& registry_;
    std::string id_;
    std::optional<AnswerReceiver> answers_;
    bool registered_ = true;
};

// The claim of the repository for the job, released when it goes.
class WaitedClaim {
public:
    WaitedClaim(JobRegistry& registry, ClaimTicket ticket)
        : registry_(registry), ticket_(std::move(ticket)) {}
    WaitedClaim(const WaitedClaim&) = delete;
    WaitedClaim& operator=(const WaitedClaim&) = delete;
    ~WaitedClaim() { release(); }
    void release() {
        if (std::exchange(held_, false)) registry_.release_repository(ticket_);
    }

private:
    JobRegistry& registry_;
    ClaimTicket ticket_;
    bool held_ = true;
};

using AgentJobWork = std::function<void(const std::string& job_id, AnswerReceiver& answers)>;

// Claims the repository (waiting for it), announces the job and runs the work, then releases the
// repository and unregisters the job; the caller publishes the final event. Answers the job's
// id, or the claim's error (then no job was made).
Result<std::string> run_as_agent_job(app::AppHandle& app, const std::string& repo_id,
                                     const std::string& repo_path, const std::string& kind,
                                     const app::AgentJobWaits& waits, const AgentJobWork& work) {
    app::AppState& state = job_state(app);
    auto claimed = state.jobs->claim_repository_waiting(repo_path, waits.repository);
    if (!claimed) return fail(claimed.error());
    WaitedClaim claim{*state.jobs, std::move(*claimed)};
    AgentJob job{app, repo_id, kind, waits};
    work(job.id(), job.answers());
    claim.release();
    job.unregister();
    return job.id();
}

}  // namespace

Result<AgentFetch> start_agent_fetch_job(app::AppHandle& app, const std::string& repo_id,
                                         const std::string& repo_path,
                                         const std::optional<std::string>& key_path, bool use_agent,
                                         const app::AgentJobWaits& waits) {
    app::AppState& state = job_state(app);
    std::optional<Result<network::FetchSummary>> ran;
    auto id = run_as_agent_job(app, repo_id, repo_path, "fetch", waits,
                               [&](const std::string& job_id, AnswerReceiver& answers) {
                                   ran = run_fetch_job(app, job_id, state.known_hosts_path, repo_path,
                                                       key_path, use_agent, answers, waits.answer);
                               });
    if (!id) return fail(id.error());
    const Result<network::FetchSummary>& fetched = *ran;
    std::string line =
        equiv::ssh_command_prefix(key_path, use_agent) + equiv::git_command_line({"fetch", "origin"});
    if (!fetched) {
        publish_job_event(app, *id, FailedEvent{fetched.error()});
        return fail(fetched.error());
    }
    auto snapshot = snapshot_after_fetch(state, repo_path);
    if (!snapshot) {
        publish_job_event(app, *id, FailedEvent{snapshot.error()});
        return fail(snapshot.error());
    }
    publish_job_event(app, *id, DoneEvent{std::move(*snapshot), *fetched, {line}});
    return AgentFetch{*fetched, {line}};
}

Result<equiv::Outcome> start_agent_repo_job(app::AppHandle& app, const std::string& repo_id,
                                            const std::string& repo_path, const std::string& kind,
                                            const RepoJob& repo_job,
                                            const std::optional<std::string>& key_path, bool use_agent,
                                            const app::AgentJobWaits& waits) {
    app::AppState& state = job_state(app);
    std::optional<Result<RepoJobResult>> ran;
    auto id = run_as_agent_job(app, repo_id, repo_path, kind, waits,
                               [&](const std::string& job_id, AnswerReceiver& answers) {
                                   ran = run_repo_job(app, job_id, state.known_hosts_path, repo_path,
                                                      network::credential_settings(key_path, use_agent),
                                                      answers, waits.answer, repo_job);
                               });
    if (!id) return fail(id.error());
    Result<RepoJobResult>& done = *ran;
    finish_job(app, *id, done);
    if (!done) return fail(done.error());
    return std::move(done->outcome);
}

}  // namespace morvik::jobs
