// Publishing a job's events, and the progress sink its network operations report to.
#include "jobs/publish_job_event.hpp"

#include "fleet/served_jobs.hpp"

namespace morvik::jobs {

void publish_job_event(app::AppHandle& app, const std::string& job_id, const JobEvent& event) {
    const json::Value envelope = json::encode(JobEnvelope{job_id, event});
    // A job another machine started reports to it too; the fleet sees every event first.
    if (auto fleet = app.registry().find<fleet::Fleet>()) fleet::route_job_event(*fleet, job_id, envelope);
    app.emit("job-event", envelope);
}

network::ProgressSink progress_reporter(app::AppHandle& app, std::string job_id) {
    return [&app, job_id = std::move(job_id)](const std::string& text) {
        publish_job_event(app, job_id, ProgressEvent{text});
    };
}

}  // namespace morvik::jobs
