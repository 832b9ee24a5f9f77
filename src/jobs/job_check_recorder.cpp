// Recording a job's remote checks as its network operations learn what the remote has.
#include "jobs/job_check_recorder.hpp"

#include "core/logging.hpp"
#include "jobs/job_state.hpp"
#include "network/remote_checks.hpp"
#include "network/remote_ref_scan.hpp"

namespace morvik::jobs {
namespace {

Status record_check(app::AppHandle& app, const std::string& path, const std::string& remote,
                    const network::AdvertisedRefs& advertised) {
    // The scan works on the repository before the lock is taken, so a slow one doesn't keep other
    // threads from the remote checks.
    auto check = network::remote_ref_scan(path, remote, advertised, network::check_time());
    if (!check) return fail(check.error());
    app::AppState& state = job_state(app);
    auto checks = state.remote_checks.lock();
    if (!checks) return fail(checks.error());
    // The lock stays held from here through the save, so what is written matches the table and two
    // jobs can't save over each other. A failed save leaves the new check in memory.
    network::put_remote_check(**checks, path, remote, std::move(*check));
    return network::save_remote_checks(**checks, state.remote_checks_path);
}

}  // namespace

std::optional<network::RemoteCheckRecorder> install_job_callback(app::AppHandle& app,
                                                                 const std::string& path) {
    // The path is copied into the recorder, but the handle is held by reference and must outlive
    // it.
    return network::install_recorder(
        [&app, path](const std::string& remote, const network::AdvertisedRefs& advertised) {
            if (auto recorded = record_check(app, path, remote, advertised); !recorded)
                log_warn("morvik_lib::jobs", "remote checks: {}", recorded.error());
        });
}

}  // namespace morvik::jobs
