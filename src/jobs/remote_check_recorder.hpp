// The remote-check recorder of a job's thread: fetches and pulls tell it what a remote advertised,
// and it stores the repository's new remote check. One slot per thread, so the reports of jobs
// running side by side never meet.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/app_handle.hpp"
#include "jobs/advertised_refs.hpp"

namespace morvik::jobs {

using RemoteCheckRecorder = std::function<void(const std::string& remote, const AdvertisedRefs&)>;

// Puts the recorder in this thread's slot; answers what the slot held.
std::optional<RemoteCheckRecorder> install_recorder(RemoteCheckRecorder recorder);
// Puts the value back, dropping what the slot holds.
void restore_recorder(std::optional<RemoteCheckRecorder> recorder);
// Hands the advertisement to this thread's recorder; nothing without one.
void notify_recorder(const std::string& remote, const AdvertisedRefs& advertised);

// Installs a recorder that scans the repository at `path` and stores the record under that path
// text in the application's remote checks. A failure on its way is logged as "remote checks:
// {error}" and never reaches the fetch.
std::optional<RemoteCheckRecorder> install_job_callback(app::AppHandle& app, const std::string& path);

// install_job_callback for a scope: the previous slot content is back when it ends, also when a
// fault unwinds it.
class JobRecorderScope {
public:
    JobRecorderScope(app::AppHandle& app, const std::string& path)
        : previous_(install_job_callback(app, path)) {}
    ~JobRecorderScope() { restore_recorder(std::move(previous_)); }
    JobRecorderScope(const JobRecorderScope&) = delete;
    JobRecorderScope& operator=(const JobRecorderScope&) = delete;

private:
    std::optional<RemoteCheckRecorder> previous_;
};

}  // namespace morvik::jobs
