// The agent host over the application state.
#include "commands/agents/agent_tool_host.hpp"

#include <mutex>

#include "commands/agents/agent_access_commands.hpp"
#include "commands/agents/agent_activity_report.hpp"
#include "commands/agents/agent_open_repositories.hpp"
#include "commands/follow_ups/submodule_follow_up.hpp"
#include "jobs/agent_jobs.hpp"
#include "jobs/finish_job.hpp"
#include "jobs/job_registry.hpp"
#include "library/inherited_settings.hpp"

namespace morvik::commands {
namespace {

using Json = nlohmann::json;

// One agent's dialog at a time, whichever agent asks.
std::mutex& agent_dialog_mutex() {
    // Being static, the mutex is shared by all hosts in the process, and the language makes its
    // first construction thread-safe.
    static std::mutex mutex;
    return mutex;
}

// Keeps no data of its own: each method turns a tool's request into a call on the application's
// state or job functions. Methods are const because they change only what the two references lead
// to.
class AppAgentHost : public agent_tools::AgentHost {
public:
    AppAgentHost(app::AppHandle& app, app::AppState& state) : app_(app), state_(state) {}

    std::vector<agent_tools::AgentRepo> open_repositories() const override {
        // The qualifier is needed: inside the class the plain name finds this member, which takes
        // no arguments, and not the free function.
        return commands::open_repositories(app_, state_);
    }

    Result<agent_tools::OriginFetch> fetch_origin(const agent_tools::AgentRepo& repo) const override {
        // The key path and agent choice are looked up by the repository's id for each fetch, and a
        // failed lookup is answered before any job starts.
        auto auth = jobs::job_repository(app_, repo.id);
        if (!auth) return fail(auth.error());
        auto fetched = jobs::start_agent_fetch_job(app_, repo.id, repo.path, auth->ssh_key_path,
                                                   auth->use_agent, state_.agent_job_waits);
        if (!fetched) return fail(fetched.error());
        return agent_tools::OriginFetch{fetched->summary, fetched->commands};
    }

    Result<equiv::Outcome> push_job(const agent_tools::AgentRepo& repo, const git::PushCommits& commits,
                                    bool set_upstream) const override {
        return repo_job(
            repo, "push",
            jobs::PushJob{commits.branch, commits.remote, commits.remote_branch, commits.head, set_upstream});
    }

    Result<equiv::Outcome> push_tag_job(const agent_tools::AgentRepo& repo,
                                        const std::string& tag) const override {
        // A tag goes to "origin" whatever other remotes exist, whereas push_job takes its remote
        // from the commits it is given.
        return repo_job(repo, "push", jobs::PushTagJob{tag, "origin"});
    }

    Result<equiv::Outcome> lfs_pull_job(const agent_tools::AgentRepo& repo) const override {
        return repo_job(repo, "lfs", jobs::LfsPullJob{});
    }

    Result<equiv::Outcome> start_lfs_job(const agent_tools::AgentRepo& repo,
                                         const lfs::LockAction& action) const override {
        return repo_job(repo, "lfs", jobs::LfsLockJob{action});
    }

    Result<equiv::Outcome> start_submodules_job(const agent_tools::AgentRepo& repo,
                                                const std::vector<std::string>& paths) const override {
        return repo_job(repo, "submodules", jobs::UpdateSubmodulesJob{paths});
    }

    void record_agent_activity(const agent_tools::AgentRepo& repo, Json detail) const override {
        report_agent_activity(app_, repo.id, std::move(detail));
    }

    // Finds the repository's entry by id, then the profile that entry names. An identity is
    // answered only when the profile has both name and email; a profile with a name alone gives
    // nullopt, as do an unknown repository and a failed lock.
    std::optional<agent_tools::Identity> profile_identity(const agent_tools::AgentRepo& repo) const override {
        auto library = state_.library.lock();
        if (!library) return std::nullopt;
        for (const auto& entry : (*library)->repos) {
            if (entry.id != repo.id) continue;
            for (const auto& profile : (*library)->profiles)
                if (profile.id == entry.profile_id && profile.author_name && profile.author_email)
                    return agent_tools::Identity{*profile.author_name, *profile.author_email};
            return std::nullopt;
        }
        return std::nullopt;
    }

    bool merge_commit_preference(const agent_tools::AgentRepo& repo) const override {
        auto library = state_.library.lock();
        // A failed lock answers false, and the short circuit keeps the library from being
        // dereferenced then.
        return library && library::merge_commit_for(**library, repo.id);
    }

    Result<Json> run_claimed(const agent_tools::AgentRepo& repo,
                             const agent_tools::ClaimedWork& work) const override {
        // Waits for the claim within the repository wait from the state; if it is not granted, the
        // work never runs.
        auto claimed = state_.jobs->claim_repository_waiting(repo.path, state_.agent_job_waits.repository);
        if (!claimed) return fail(claimed.error());
        // Releases the claim on every way out, an exception from the work included. It holds the
        // ticket by reference, so it must be declared after the claim: locals are destroyed in
        // reverse order, and the ticket is still alive when the release runs. The work's result is
        // built before that, so the whole of the work runs under the claim.
        struct Release {
            jobs::JobRegistry& jobs;
            const jobs::ClaimTicket& ticket;
            ~Release() { jobs.release_repository(ticket); }
        } release{*state_.jobs, *claimed};
        return work();
    }

    agent_tools::FollowUp prepare_follow_up(const agent_tools::AgentRepo& repo) const override {
        // The submodule states are read now, while the closure is made, and not when it is called;
        // prepare it before the operation whose effect it should follow, or both readings would
        // show the same state. The path is copied, so the repo argument may go away, but the host
        // is captured by plain pointer and must outlive the closure.
        return [this, path = repo.path, before = read_submodule_states(repo.path)] {
            return update_synced_submodules(state_, path, before, equiv::Outcome{});
        };
    }

    bool ask_user(const agent_tools::AgentRepo&, const std::string& title, const std::string& message,
                  const std::string& button) const override {
        // Held until the user has answered, so a second caller blocks here, even when it asks
        // about another repository.
        std::lock_guard one_at_a_time{agent_dialog_mutex()};
        return ask_confirmation(app_, title, message, button);
    }

private:
    // The common road of the push, LFS and submodule jobs: it looks up the credentials, then
    // starts the job and hands back its outcome or error unchanged.
    Result<equiv::Outcome> repo_job(const agent_tools::AgentRepo& repo, const std::string& kind,
                                    const jobs::RepoJob& job) const {
        auto auth = jobs::job_repository(app_, repo.id);
        if (!auth) return fail(auth.error());
        return jobs::start_agent_repo_job(app_, repo.id, repo.path, kind, job, auth->ssh_key_path,
                                          auth->use_agent, state_.agent_job_waits);
    }

    app::AppHandle& app_;
    app::AppState& state_;
};

}  // namespace

std::shared_ptr<const agent_tools::AgentHost> make_agent_tool_host(app::AppHandle& app,
                                                                   app::AppState& state) {
    // The host stores references to both arguments, so they must outlive the last copy of this
    // pointer.
    return std::make_shared<AppAgentHost>(app, state);
}

}  // namespace morvik::commands
