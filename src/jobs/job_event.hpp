// What a job tells the window: the "job-event" payload (`JobEnvelope`), the job's events
// (`JobEvent`), and the questions it can ask (`PeerJobQuestion`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json_record.hpp"
#include "git/snapshot/snapshot.hpp"
#include "network/fetch_summary.hpp"
#include "sshtrust/host_key_check.hpp"

namespace morvik::jobs {

struct PassphraseQuestion {
    std::string key_path;  // the key file's path as text, U+FFFD for what is not
    // Asked again after a wrong passphrase: this question's place among the attempts, and how
    // many there are; none on the first question.
    std::optional<std::uint32_t> attempt;
    std::optional<std::uint32_t> attempts;
};

// A key's passphrase, or whether to trust a host key (the trust check's question).
using PeerJobQuestion = std::variant<PassphraseQuestion, sshtrust::TrustQuestion>;

struct ProgressEvent {
    std::string message;
};
struct QuestionEvent {
    std::string question_id;  // new for every question; the answer names it
    PeerJobQuestion question;
};
// The fetch job's end.
struct DoneEvent {
    git::RepoSnapshot snapshot;
    network::FetchSummary summary;
    std::vector<std::string> commands;
};
// One remote whose check failed.
struct CheckFailure {
    std::string remote;
    std::string error;
};
// The remote-check job's end.
struct CheckedEvent {
    git::RepoSnapshot snapshot;
    std::vector<CheckFailure> failures;  // in the order met
    std::vector<std::string> commands;
};
// A repository job's end.
struct SyncedEvent {
    git::RepoSnapshot snapshot;
    std::string message;
    std::vector<std::string> commands;
};
// The clone job's end; `path` is the destination exactly as it was asked for.
struct ClonedEvent {
    std::string path;
    std::string message;
    std::vector<std::string> commands;
};
struct FailedEvent {
    std::string error;
};

// Progress and questions, then exactly one final event (done, checked, synced, cloned or failed).
using JobEvent = std::variant<ProgressEvent, QuestionEvent, DoneEvent, CheckedEvent, SyncedEvent, ClonedEvent,
                              FailedEvent>;

struct JobEnvelope {
    std::string job_id;
    JobEvent event;
};

// Whether nothing may follow the event.
bool is_final(const JobEvent& event);

constexpr auto json_shape(json::Tag<PassphraseQuestion>) {
    return json::record<PassphraseQuestion>(
        "PassphraseQuestion", json::field("key_path", &PassphraseQuestion::key_path),
        json::field("attempt", &PassphraseQuestion::attempt).omit_when_none(),
        json::field("attempts", &PassphraseQuestion::attempts).omit_when_none());
}
constexpr auto json_shape(json::Tag<PeerJobQuestion>) {
    return json::tagged<PeerJobQuestion>("PeerJobQuestion", "kind", {"passphrase", "trust_host"});
}
constexpr auto json_shape(json::Tag<ProgressEvent>) {
    return json::record<ProgressEvent>("ProgressEvent", json::field("message", &ProgressEvent::message));
}
constexpr auto json_shape(json::Tag<QuestionEvent>) {
    return json::record<QuestionEvent>("QuestionEvent",
                                       json::field("question_id", &QuestionEvent::question_id),
                                       json::field("question", &QuestionEvent::question));
}
constexpr auto json_shape(json::Tag<DoneEvent>) {
    using json::field;
    return json::record<DoneEvent>("DoneEvent", field("snapshot", &DoneEvent::snapshot),
                                   field("summary", &DoneEvent::summary),
                                   field("commands", &DoneEvent::commands));
}
constexpr auto json_shape(json::Tag<CheckFailure>) {
    return json::record<CheckFailure>("CheckFailure", json::field("remote", &CheckFailure::remote),
                                      json::field("error", &CheckFailure::error));
}
constexpr auto json_shape(json::Tag<CheckedEvent>) {
    using json::field;
    return json::record<CheckedEvent>("CheckedEvent", field("snapshot", &CheckedEvent::snapshot),
                                      field("failures", &CheckedEvent::failures),
                                      field("commands", &CheckedEvent::commands));
}
constexpr auto json_shape(json::Tag<SyncedEvent>) {
    using json::field;
    return json::record<SyncedEvent>("SyncedEvent", field("snapshot", &SyncedEvent::snapshot),
                                     field("message", &SyncedEvent::message),
                                     field("commands", &SyncedEvent::commands));
}
constexpr auto json_shape(json::Tag<ClonedEvent>) {
    using json::field;
    return json::record<ClonedEvent>("ClonedEvent", field("path", &ClonedEvent::path),
                                     field("message", &ClonedEvent::message),
                                     field("commands", &ClonedEvent::commands));
}
constexpr auto json_shape(json::Tag<FailedEvent>) {
    return json::record<FailedEvent>("FailedEvent", json::field("error", &FailedEvent::error));
}
constexpr auto json_shape(json::Tag<JobEvent>) {
    return json::tagged<JobEvent>("JobEvent", "kind",
                                  {"progress", "question", "done", "checked", "synced", "cloned", "failed"});
}
constexpr auto json_shape(json::Tag<JobEnvelope>) {
    return json::record<JobEnvelope>("JobEnvelope", json::field("job_id", &JobEnvelope::job_id),
                                     json::field("event", &JobEnvelope::event));
}

}  // namespace morvik::jobs

namespace morvik::json {

// host, key_type, fingerprint, the situation's tag and its members in the question itself, then
// confirmation. Written only: answers never carry a question.
template <>
struct Codec<sshtrust::TrustQuestion> {
    static Value encode(const sshtrust::TrustQuestion& question);
};

}  // namespace morvik::json
