// The one way a job reports: a "job-event" with its id and event to the window.
#pragma once

#include <string>

#include "app/app_handle.hpp"
#include "jobs/job_event.hpp"
#include "network/progress_sink.hpp"

namespace morvik::jobs {

// Never fails: an event the window cannot take is lost and the job goes on.
void publish_job_event(app::AppHandle& app, const std::string& job_id, const JobEvent& event);

// Each text it is given becomes one "progress" event of the job, unchanged (the clone job's
// progress reporter).
network::ProgressSink progress_reporter(app::AppHandle& app, std::string job_id);

}  // namespace morvik::jobs
