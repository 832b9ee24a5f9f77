// The job events' JSON form where it is not a plain record.
#include "jobs/job_event.hpp"

namespace morvik::jobs {

bool is_final(const JobEvent& event) {
    return !std::holds_alternative<ProgressEvent>(event) && !std::holds_alternative<QuestionEvent>(event);
}

}  // namespace morvik::jobs

namespace morvik::json {

Value Codec<sshtrust::TrustQuestion>::encode(const sshtrust::TrustQuestion& question) {
    Value out = Value::object();
    out.add("host", Value::from_string(question.host));
    out.add("key_type", Value::from_string(question.key_type));
    out.add("fingerprint", Value::from_string(question.fingerprint));
    Value situation = json::encode(question.situation);
    for (auto& member : situation.members) out.members.push_back(std::move(member));
    out.add("confirmation", json::encode(question.confirmation));
    return out;
}

}  // namespace morvik::json
