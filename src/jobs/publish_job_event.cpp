#include "jobs/publish_job_event.hpp"

namespace morvik::jobs {

void publish_job_event(app::AppHandle& app, const std::string& job_id, const JobEvent& event) {
    // TODO(#35): offer the envelope to the fleet client (offer_job_event), which sends it to the
    // machine that started the job through the fleet, or keeps it for the dispatcher.
    app.emit("job-event", json::encode(JobEnvelope{job_id, event}));
}

ProgressSink progress_reporter(app::AppHandle& app, std::string job_id) {
    return [&app, job_id = std::move(job_id)](const std::string& text) {
        publish_job_event(app, job_id, ProgressEvent{text});
    };
}

}  // namespace morvik::jobs
