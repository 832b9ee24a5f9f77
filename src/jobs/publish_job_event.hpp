// The one way a job reports: a "job-event" with its id and event to the window.
#pragma once

#include <string>

#include "app/app_handle.hpp"
#include "jobs/job_event.hpp"

namespace morvik::jobs {

// Never fails: an event the window cannot take is lost and the job goes on.
void publish_job_event(app::AppHandle& app, const std::string& job_id, const JobEvent& event);

}  // namespace morvik::jobs
