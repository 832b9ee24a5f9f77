// The remote-check recorder a job installs on its thread: it scans the repository against what
// the remote advertised and stores the new remote check in the application's remote checks.
#pragma once

#include <optional>
#include <string>

#include "app/app_handle.hpp"
#include "network/remote_check_recorder.hpp"

namespace morvik::jobs {

// Installs a recorder that scans the repository at `path` and stores the record under that path
// text in the application's remote checks. A failure on its way is logged as "remote checks:
// {error}" and never reaches the fetch.
std::optional<network::RemoteCheckRecorder> install_job_callback(app::AppHandle& app,
                                                                 const std::string& path);

// install_job_callback for a scope: the previous slot content is back when it ends, also when a
// fault unwinds it.
class JobRecorderScope {
public:
    JobRecorderScope(app::AppHandle& app, const std::string& path)
        : previous_(install_job_callback(app, path)) {}
    ~JobRecorderScope() { network::restore_recorder(std::move(previous_)); }
    JobRecorderScope(const JobRecorderScope&) = delete;
    JobRecorderScope& operator=(const JobRecorderScope&) = delete;

private:
    std::optional<network::RemoteCheckRecorder> previous_;
};

}  // namespace morvik::jobs
