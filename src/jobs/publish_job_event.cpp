#include "jobs/publish_job_event.hpp"

namespace morvik::jobs {

void publish_job_event(app::AppHandle& app, const std::string& job_id, const JobEvent& event) {
    // TODO(#35): offer the envelope to the fleet client (offer_job_event), which sends it to the
    // machine that started the job through the fleet, or keeps it for the dispatcher.
    app.emit("job-event", json::encode(JobEnvelope{job_id, event}));
}

}  // namespace morvik::jobs
