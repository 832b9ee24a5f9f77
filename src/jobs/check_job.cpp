// The remote checks job's run: each remote listed on a connection and a working copy of the known
// hosts of its own, its record stored at once.
#include "jobs/check_job.hpp"

#include <fmt/format.h>

#include "equiv/git_command_line.hpp"
#include "git/snapshot/snapshot.hpp"
#include "jobs/job_snapshot.hpp"
#include "jobs/job_state.hpp"
#include "jobs/question_channel.hpp"
#include "network/list_remote_refs.hpp"
#include "network/remote_checks.hpp"
#include "network/remote_ref_scan.hpp"
#include "sshtrust/known_hosts_store.hpp"

namespace morvik::jobs {
namespace {

Result<std::vector<std::string>> remotes_to_check(const std::string& path,
                                                  const std::optional<std::string>& remote) {
    if (remote) return std::vector{*remote};
    auto snapshot = git::snapshot_repository(path, nullptr);
    if (!snapshot) return fail(snapshot.error());
    std::vector<std::string> names;
    for (const auto& row : snapshot->remotes) names.push_back(row.name);
    return names;
}

// The listing of one remote; its host keys are saved whatever it answered.
Result<Result<network::AdvertisedRefs>> list_one(RunningJob& job, const std::string& remote,
                                                 network::CredentialSettings settings) {
    app::AppState& state = job_state(job.app());
    auto working = sshtrust::working_copy(state.known_hosts_store);
    if (!working) return fail(working.error());
    QuestionChannel channel{&job.app(), job.id(), &job.answers(), std::nullopt};
    network::RemoteAccess access{std::move(settings), *working, asking_provider(channel),
                                 question_asker(channel)};
    auto listed = network::list_remote_refs(job.start().claim, remote, access);
    sshtrust::apply_pending_host_keys(state.known_hosts_store, *working, job.start().known_hosts_path);
    return listed;
}

Status store_check(app::AppState& state, const std::string& path, const std::string& remote,
                   git::RemoteCheck check) {
    auto checks = state.remote_checks.lock();
    if (!checks) return fail(checks.error());
    network::put_remote_check(**checks, path, remote, std::move(check));
    return network::save_remote_checks(**checks, state.remote_checks_path);
}

}  // namespace

Result<CheckedEvent> run_remote_checks(RunningJob& job, const std::optional<std::string>& remote) {
    const JobStart& start = job.start();
    const std::string& path = start.claim;
    network::CredentialSettings settings = network::credential_settings(start.key_path, start.use_agent);
    const std::string prefix = network::network_prefix(settings);
    auto remotes = remotes_to_check(path, remote);
    if (!remotes) return fail(remotes.error());
    app::AppState& state = job_state(job.app());
    CheckedEvent checked;
    for (const auto& name : *remotes) {
        job.publish(ProgressEvent{fmt::format("Checking {}…", name)});
        auto listed = list_one(job, name, settings);
        if (!listed) return fail(listed.error());
        if (!*listed) {
            checked.failures.push_back({name, listed->error()});
            continue;
        }
        auto check = network::remote_ref_scan(path, name, **listed, network::check_time());
        if (!check) {
            checked.failures.push_back({name, check.error()});
            continue;
        }
        checked.commands.push_back(prefix + equiv::git_command_line({"ls-remote", name}));
        if (auto stored = store_check(state, path, name, std::move(*check)); !stored)
            return fail(stored.error());
    }
    auto snapshot = snapshot_with_checks(state, path);
    if (!snapshot) return fail(snapshot.error());
    checked.snapshot = std::move(*snapshot);
    return checked;
}

Result<std::string> spawn_check_job(JobStart start, std::optional<std::string> remote) {
    return spawn_job(std::move(start), [remote = std::move(remote)](RunningJob& job) {
        auto checked = run_remote_checks(job, remote);
        job.close();
        if (!checked) return job.finish(FailedEvent{checked.error()});
        job.finish(std::move(*checked));
    });
}

}  // namespace morvik::jobs
