// The update job's thread: the work with the repository claimed, then the final event.
#include "jobs/update_submodules_job.hpp"

#include "app/app_state.hpp"
#include "jobs/job_snapshot.hpp"
#include "jobs/job_state.hpp"
#include "jobs/publish_job_event.hpp"
#include "jobs/question_channel.hpp"
#include "sshtrust/known_hosts_store.hpp"
#include "submodules/follow_submodules.hpp"

namespace morvik::jobs {

// Runs a submodule update as a job: the spawn function hands a closure to spawn_job, and that
// closure does the whole work synchronously and then reports its result as the job's final event.
// The work reads and writes one working copy of the known hosts, taken from the shared store
// before any network use and merged back afterwards. The snapshot comes last, so it shows the
// repository after the update.
Result<std::string> spawn_update_submodules_job(JobStart start, std::vector<std::string> paths) {
    return spawn_job(std::move(start), [paths = std::move(paths)](RunningJob& job) {
        const JobStart& start = job.start();
        auto result =
            run_update_submodules_job(job.app(), job.id(), start.known_hosts_path, start.claim, paths,
                                      start.key_path, start.use_agent, job.answers(), std::nullopt);
        job.finish(repo_job_event(result));
    });
}

Result<RepoJobResult> run_update_submodules_job(app::AppHandle& app, const std::string& job_id,
                                                const std::filesystem::path& known_hosts_path,
                                                const std::string& repo_path,
                                                const std::vector<std::string>& paths,
                                                const std::optional<std::string>& key_path, bool use_agent,
                                                Receiver<AnswerDto>& answers,
                                                std::optional<std::chrono::milliseconds> timeout) {
    publish_job_event(app, job_id, ProgressEvent{"Updating submodules…"});
    app::AppState& state = job_state(app);
    auto working = sshtrust::working_copy(state.known_hosts_store);
    // Failing here leaves the submodules untouched, because the network object needs the working
    // copy before it can be built.
    if (!working) return fail(working.error());
    // The channel holds the addresses of app and answers, so both must outlive this call's network
    // work.
    QuestionChannel channel{&app, job_id, &answers, timeout};
    submodules::SubmoduleNetwork network{credential_settings(key_path, use_agent), *working,
                                         keeping_provider(asking_provider(channel)), question_asker(channel)};
    // The outcome is not tested here: it travels in the result beside the snapshot, so a submodule
    // that could not be updated does not hide the repository's new state.
    auto outcome = submodules::follow_submodules(repo_path, submodules::Paths{paths}, network);
    // Host keys are saved before the snapshot is tried, so a snapshot error cannot lose them.
    sshtrust::apply_pending_host_keys(state.known_hosts_store, *working, known_hosts_path);
    auto snapshot = snapshot_with_remote_checks(state, repo_path);
    if (!snapshot) return fail(snapshot.error());
    return RepoJobResult{std::move(*snapshot), std::move(outcome)};
}

}  // namespace morvik::jobs
