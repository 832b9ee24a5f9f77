// The job commands: starting a job answers its id at once, and the job reports through
// "job-event"; answers to a job's questions reach it by its id.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/app_handle.hpp"
#include "app/app_state.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"
#include "jobs/job_thread.hpp"
#include "lfs/lock_action.hpp"
#include "submodules/align_plan.hpp"

namespace morvik::commands {

// What every job starter hands its spawner: the application, the job registry and the
// known-hosts file of the state, the claim key exactly as sent, the key path and agent switch
// unchanged. Validates nothing.
jobs::JobStart job_start(app::AppHandle& app, app::AppState& state, const std::string& claim,
                         const std::optional<std::string>& ssh_key_path, bool use_agent);

// Fetches the remote "origin" of the repository. Errors: "a job is already running for {path}",
// "job lock poisoned".
Result<std::string> start_fetch_job(app::AppHandle& app, app::AppState& state, const std::string& repo_path,
                                    const std::optional<std::string>& ssh_key_path, bool use_agent);

// The repository jobs: each claims `repo_path` and runs its kind there. Errors: "a job is already
// running for {path}", "job lock poisoned".
Result<std::string> start_pull_job(app::AppHandle& app, app::AppState& state, const std::string& repo_path,
                                   const std::string& branch, const std::optional<std::string>& ssh_key_path,
                                   bool use_agent);
Result<std::string> start_pull_all_job(app::AppHandle& app, app::AppState& state,
                                       const std::string& repo_path,
                                       const std::optional<std::string>& ssh_key_path, bool use_agent);
Result<std::string> start_lfs_pull_job(app::AppHandle& app, app::AppState& state,
                                       const std::string& repo_path,
                                       const std::optional<std::string>& ssh_key_path, bool use_agent);
Result<std::string> start_lfs_lock_job(app::AppHandle& app, app::AppState& state,
                                       const std::string& repo_path, const lfs::LockAction& action,
                                       const std::optional<std::string>& ssh_key_path, bool use_agent);
Result<std::string> start_push_job(app::AppHandle& app, app::AppState& state, const std::string& repo_path,
                                   const std::string& branch, const std::string& remote,
                                   const std::string& remote_branch, bool set_upstream,
                                   const std::optional<std::string>& ssh_key_path, bool use_agent);
Result<std::string> start_push_tag_job(app::AppHandle& app, app::AppState& state,
                                       const std::string& repo_path, const std::string& tag,
                                       const std::string& remote,
                                       const std::optional<std::string>& ssh_key_path, bool use_agent);
// The kind goes to the job unchecked; the job fails on anything but "branch" or "tag".
Result<std::string> start_delete_remote_job(app::AppHandle& app, app::AppState& state,
                                            const std::string& repo_path, const std::string& remote,
                                            const std::string& kind, const std::string& name,
                                            const std::optional<std::string>& ssh_key_path, bool use_agent);

// Checks `remote`, or every remote of the repository when it is absent. Errors: "a job is already
// running for {path}", "job lock poisoned".
Result<std::string> start_check_job(app::AppHandle& app, app::AppState& state, const std::string& repo_path,
                                    const std::optional<std::string>& remote,
                                    const std::optional<std::string>& ssh_key_path, bool use_agent);

// Clones `url` into the folder `dest`, the claim key, with its submodules when asked. Errors:
// "a job is already running for {dest}", "job lock poisoned".
Result<std::string> start_clone_job(app::AppHandle& app, app::AppState& state, const std::string& url,
                                    const std::string& dest, bool submodules,
                                    const std::optional<std::string>& ssh_key_path, bool use_agent);

// Updates the submodules at `paths` (every one that needs it when empty) in the repository.
// Errors: "a job is already running for {path}", "job lock poisoned".
Result<std::string> start_update_submodules_job(app::AppHandle& app, app::AppState& state,
                                                const std::string& repo_path,
                                                const std::vector<std::string>& paths,
                                                const std::optional<std::string>& ssh_key_path,
                                                bool use_agent);

// Carries out the plan in the repository: its submodules, their combined commits, tags and
// pushes, then the repository's own. Errors: "a job is already running for {path}", "job lock
// poisoned".
Result<std::string> start_align_job(app::AppHandle& app, app::AppState& state, const std::string& repo_path,
                                    const submodules::AlignPlan& plan,
                                    const std::optional<std::string>& ssh_key_path, bool use_agent);

// Hands the answer to the job waiting under the id. Errors: the answer's reading text (the job
// is not told), "job lock poisoned", "no job waiting for an answer with id {id}", "the job is no
// longer listening".
Status answer_job_question(app::AppHandle& app, app::AppState& state, const std::string& job_id,
                           const json::Value& answer);

// Tells the agent's job waiting under the id that the window follows it. Errors: "job lock
// poisoned", "no agent job waiting with id {id}", "the job is no longer waiting".
Status adopt_agent_job(app::AppState& state, const std::string& job_id);

}  // namespace morvik::commands
