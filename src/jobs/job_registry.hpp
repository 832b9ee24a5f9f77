// The job registry: the busy guard over repository folders, the jobs that can take an answer to a
// question, and the agent jobs that wait for the window to adopt them. Nothing of it is stored.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/locked.hpp"
#include "core/result.hpp"
#include "jobs/answer_channel.hpp"
#include "jobs/answer_dto.hpp"
#include "jobs/channel.hpp"
#include "jobs/keyed_hash.hpp"

namespace morvik::jobs {

class JobRegistry {
public:
    JobRegistry();
    JobRegistry(const JobRegistry&) = delete;
    JobRegistry& operator=(const JobRegistry&) = delete;

    // Marks the folder busy, keyed by the folder itself (claim_key.hpp), so that two spellings of
    // one folder are one claim. Errors: "job lock poisoned", "a job is already running for {path}"
    // ({path} as passed); on error nothing changes. Once claimed, links that an operation which did
    // not finish (the process was killed) left aside there go back where their places are free.
    Status claim_repository(const std::string& path);

    // Ends the claim made with the same text, also when the folder has moved or gone since. A
    // folder that is not busy, or a poisoned lock, is left alone without a report.
    void release_repository(const std::string& path);

    // Claims, retrying every 200 ms while the folder is busy (any refusal counts as busy), until
    // a try fails at or after the deadline: "Morvik is still busy with this repository: try again
    // in a moment". Blocks its thread.
    Status claim_repository_waiting(const std::string& path, std::chrono::milliseconds timeout);

    // Enters the job's answer sender under its id, replacing (and dropping) an earlier one. On a
    // poisoned lock the sender is dropped, so the job finds its channel closed.
    void register_job(const std::string& id, AnswerSender answers);
    void unregister_job(const std::string& id);

    // Hands the answer to the question the job under the id is asking. Errors, in this order: "job
    // lock poisoned", "no job waiting for an answer with id {id}", "the job is no longer
    // listening", "that question was already answered" (no question open, or another one).
    Status answer_job(const std::string& id, const JobAnswer& answer);

    // The agent-job table's counterparts of register_job and unregister_job.
    void enter_agent_job(const std::string& id, Sender<AdoptionSignal> adoption);
    void remove_agent_job(const std::string& id);

    // Signals the agent job waiting under the id; its entry stays until the job removes it.
    // Errors, in this order: "job lock poisoned", "no agent job waiting with id {id}", "the job is
    // no longer waiting".
    Status adopt_agent_job(const std::string& id);

private:
    template <class V>
    using Table = std::unordered_map<std::string, V, KeyedHash>;

    // Claim key to the path text it was claimed with, which the release names.
    Locked<Table<std::string>> busy_;
    Locked<Table<AnswerSender>> waiting_;
    Locked<Table<Sender<AdoptionSignal>>> agent_jobs_;
};

// An empty registry, made once by the setup step and shared by every thread that runs work.
std::shared_ptr<JobRegistry> new_job_registry();

}  // namespace morvik::jobs
