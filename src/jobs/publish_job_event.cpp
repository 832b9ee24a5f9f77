// Publishing a job's events, and the progress sink its network operations report to.
#include "jobs/publish_job_event.hpp"

#include "core/url_password.hpp"
#include "fleet/served_jobs.hpp"

namespace morvik::jobs {
namespace {

// Every text of the event: an address with a token reaches a job's texts from the configuration,
// from libgit2's errors that quote it and from a hook's output alike.
void hide_passwords_in(json::Value& value) {
    if (value.kind == json::Kind::String && has_url_password(value.text))
        value.text = hide_url_passwords(value.text);
    for (json::Value& item : value.items) hide_passwords_in(item);
    for (json::Member& member : value.members) hide_passwords_in(member.value);
}

}  // namespace

void publish_job_event(app::AppHandle& app, const std::string& job_id, const JobEvent& event) {
    json::Value envelope = json::encode(JobEnvelope{job_id, event});
    hide_passwords_in(envelope);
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
