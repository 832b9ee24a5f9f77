// An agent host over one real repository that keeps what the tools asked of the application:
// the dialogs, their answers, the activity records and the claims. Given a job application, it
// runs the Git LFS jobs for real.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "agent_tools/agent_host.hpp"
#include "jobs/agent_jobs.hpp"
#include "jobs/job_test_app.hpp"

namespace morvik::agent_tools {

// One question as the tool worded it, kept whether the answer was yes or no.
struct Dialog {
    std::string title;
    std::string message;
    std::string button;
};

// The AgentHost methods are const, so what they record is mutable. Tests set the plain fields
// before a call and read the records after it.
class RecordingHost : public AgentHost {
public:
    // Handed out as a copy at each request, so a rule a test changes here counts from the next
    // call on.
    std::vector<AgentRepo> repos;
    std::optional<Identity> identity = Identity{"Agent Tester", "agent@example.com"};
    std::deque<bool> answers;                     // dialog answers in order; declined once used up
    Result<OriginFetch> fetched = OriginFetch{};  // what fetch_origin answers
    mutable std::vector<Dialog> dialogs;
    mutable std::vector<nlohmann::json> activity;
    mutable int fetches = 0;
    mutable int claims = 0;
    // Not owned, so it must outlive the host's use. While it is null, the Git LFS jobs fail with
    // "no jobs here".
    test::JobTestApp* jobs_app = nullptr;
    mutable int lfs_jobs = 0;
    mutable std::vector<std::vector<std::string>> submodule_jobs;  // the paths of each

    std::vector<AgentRepo> open_repositories() const override { return repos; }
    Result<OriginFetch> fetch_origin(const AgentRepo&) const override {
        ++fetches;
        return fetched;
    }
    void record_agent_activity(const AgentRepo& repo, nlohmann::json detail) const override {
        // detail is a copy, so the id can be added here without touching the caller's value. Tests
        // that compare a whole record must expect repo_id in it.
        detail["repo_id"] = repo.id;
        activity.push_back(std::move(detail));
    }
    std::optional<Identity> profile_identity(const AgentRepo&) const override { return identity; }
    bool merge_commit_preference(const AgentRepo&) const override { return false; }
    Result<nlohmann::json> run_claimed(const AgentRepo&, const ClaimedWork& work) const override {
        // Counts the claim and runs the work at once in the calling thread. A count of zero
        // therefore shows that a tool gave up before it claimed the repository.
        ++claims;
        return work();
    }
    Result<equiv::Outcome> push_job(const AgentRepo&, const git::PushCommits&, bool) const override {
        return fail("no pushes here");
    }
    Result<equiv::Outcome> push_tag_job(const AgentRepo&, const std::string&) const override {
        return fail("no pushes here");
    }
    Result<equiv::Outcome> lfs_pull_job(const AgentRepo& repo) const override {
        return lfs_job(repo, jobs::LfsPullJob{});
    }
    Result<equiv::Outcome> start_lfs_job(const AgentRepo& repo,
                                         const lfs::LockAction& action) const override {
        return lfs_job(repo, jobs::LfsLockJob{action});
    }
    Result<equiv::Outcome> start_submodules_job(const AgentRepo&,
                                                const std::vector<std::string>& paths) const override {
        // Keeps the paths and answers a fixed outcome without touching submodules, so a test sees
        // what was passed on, not what git would do.
        submodule_jobs.push_back(paths);
        return equiv::Outcome{"Submodules are up to date.", {}};
    }
    FollowUp prepare_follow_up(const AgentRepo&) const override {
        return [] { return equiv::Outcome{}; };
    }
    bool ask_user(const AgentRepo&, const std::string& title, const std::string& message,
                  const std::string& button) const override {
        // The question is recorded before an answer is looked up, so a declined one shows up in
        // dialogs as well.
        dialogs.push_back({title, message, button});
        if (answers.empty()) return false;
        const bool yes = answers.front();
        // answers is not mutable, hence the cast in this const method. It is well defined as long
        // as the host object itself isn't declared const.
        const_cast<std::deque<bool>&>(answers).pop_front();
        return yes;
    }

private:
    Result<equiv::Outcome> lfs_job(const AgentRepo& repo, const jobs::RepoJob& job) const {
        // Counted before the check for an application, so the number is that of jobs asked for,
        // including those that fail here.
        ++lfs_jobs;
        if (!jobs_app) return fail("no jobs here");
        app::AgentJobWaits waits;
        waits.adoption = std::chrono::milliseconds{0};
        return jobs::start_agent_repo_job(*jobs_app, repo.id, repo.path, "lfs", job, std::nullopt, false,
                                          waits);
    }
};

}  // namespace morvik::agent_tools
