// Repository jobs: network or repository-wide work on one claimed repository, ending with
// "synced" (the snapshot after it, the message, the command lines) or "failed".
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/app_handle.hpp"
#include "core/result.hpp"
#include "jobs/answer_channel.hpp"
#include "jobs/finish_job.hpp"
#include "jobs/job_thread.hpp"
#include "lfs/lock_action.hpp"
#include "network/credential_callback.hpp"
#include "submodules/align_plan.hpp"

namespace morvik::jobs {

struct PullJob {
    std::string branch;
};
struct PullAllJob {};
struct PushJob {
    std::string branch;
    std::string remote;
    std::string remote_branch;
    std::optional<std::string> expected;  // the full commit id an agent's push was approved at
    bool set_upstream = false;
};
struct PushTagJob {
    std::string tag;
    std::string remote;
};
struct DeleteOnRemoteJob {
    std::string remote;
    std::string kind;  // "branch" or "tag" as the caller gave it
    std::string name;
};

struct LfsPullJob {};
struct LfsLockJob {
    lfs::LockAction action;  // run against the remote "origin"
};

struct UpdateSubmodulesJob {
    std::vector<std::string> paths;  // empty: every submodule that needs it
};

struct AlignJob {
    submodules::AlignPlan plan;
};

using RepoJob = std::variant<PullJob, PullAllJob, PushJob, PushTagJob, DeleteOnRemoteJob, LfsPullJob,
                             LfsLockJob, UpdateSubmodulesJob, AlignJob>;

// The job's work on the calling thread: its first progress text, the operation with the job's
// credentials and questions, the host keys saved whatever it answered, then the snapshot taken
// under the remote-checks lock. Errors: "known hosts lock poisoned" (nothing reported before),
// the operation's, "remote checks lock poisoned", the snapshot's.
Result<RepoJobResult> run_repo_job(app::AppHandle& app, const std::string& job_id,
                                   const std::filesystem::path& known_hosts_path,
                                   const std::string& repo_path, network::CredentialSettings settings,
                                   AnswerReceiver& answers, std::optional<std::chrono::milliseconds> timeout,
                                   const RepoJob& job);

// Starts the job on the repository start.claim; answers the job id or spawn_job's errors.
Result<std::string> spawn_repo_job(JobStart start, RepoJob job);

}  // namespace morvik::jobs
