// The job registry: the busy guard over repository folders, the jobs that can take an answer to a
// question, and the agent jobs that wait for the window to adopt them. Nothing of it is stored.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/locked.hpp"
#include "core/result.hpp"
#include "jobs/answer_channel.hpp"
#include "jobs/answer_dto.hpp"
#include "jobs/channel.hpp"
#include "jobs/keyed_hash.hpp"

namespace morvik::jobs {

// What a successful claim hands back, to release that claim and no other.
struct ClaimTicket {
    std::string key;
    std::uint64_t number = 0;
};

class JobRegistry {
public:
    JobRegistry();
    JobRegistry(const JobRegistry&) = delete;
    JobRegistry& operator=(const JobRegistry&) = delete;

    // Marks the folder busy, keyed by what the folder is (claim_key.hpp), so that two spellings, a
    // link or a bind mount of one folder are one claim; answers the ticket that releases it.
    // Errors: "job lock poisoned", "a job is already running for {path}" ({path} as passed); on
    // error nothing changes. Once claimed, links that an operation which did not finish (the process
    // was killed) left aside there go back where their places are free.
    Result<ClaimTicket> claim_repository(const std::string& path);

    // Ends exactly the claim the ticket was given for, also when the folder has moved, gone or
    // been replaced by a link elsewhere since. A ticket whose claim has ended, or a poisoned lock,
    // is left alone without a report.
    void release_repository(const ClaimTicket& ticket);

    // Claims, retrying every 200 ms while the folder is busy (any refusal counts as busy), until
    // a try fails at or after the deadline: "Morvik is still busy with this repository: try again
    // in a moment". Blocks its thread.
    Result<ClaimTicket> claim_repository_waiting(const std::string& path, std::chrono::milliseconds timeout);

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

    // Job threads, counted from before they start to their very end, so that the end of the
    // program can stop them and wait for them before the state they use goes.
    void job_thread_started();
    void job_thread_ended();

    // The end of the program: from now on no answer channel or adoption signal is kept and a
    // waiting claim gives up at once; every channel kept so far is closed, so a question waiting
    // for an answer ends as if cancelled. Then waits until no job thread runs, at most `limit`;
    // true when none runs.
    bool stop_jobs(std::chrono::milliseconds limit);

private:
    bool first_claim_of(const std::string& key);

    template <class V>
    using Table = std::unordered_map<std::string, V, KeyedHash>;

    // Claim key to the number of the ticket it was claimed with.
    Locked<Table<std::uint64_t>> busy_;
    std::atomic<std::uint64_t> last_ticket_{0};
    // Claim keys claimed before in this process: links a killed operation left aside are looked
    // for on the first claim only, since no later one of ours leaves them.
    Locked<std::unordered_set<std::string, KeyedHash>> claimed_before_;
    Locked<Table<AnswerSender>> waiting_;
    Locked<Table<Sender<AdoptionSignal>>> agent_jobs_;
    std::atomic<bool> stopping_{false};
    std::mutex threads_mutex_;
    std::condition_variable threads_ended_;
    unsigned running_threads_ = 0;
};

// An empty registry, made once by the setup step and shared by every thread that runs work.
std::shared_ptr<JobRegistry> new_job_registry();

}  // namespace morvik::jobs
