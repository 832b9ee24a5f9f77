// The end of a repository job, and what job starters resolve for an agent's job.
#pragma once

#include <optional>
#include <string>

#include "app/app_handle.hpp"
#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "git/snapshot/snapshot.hpp"
#include "jobs/job_event.hpp"

namespace morvik::jobs {

// What a repository job answers: the snapshot after it and what it did.
struct RepoJobResult {
    git::RepoSnapshot snapshot;
    equiv::Outcome outcome;
};

// "synced" with the snapshot, the outcome's message and command lines; "failed" with the error.
JobEvent repo_job_event(const Result<RepoJobResult>& result);

// Publishes repo_job_event of the result as the job's final event; the caller has released the
// repository and unregistered the job before.
void finish_job(app::AppHandle& app, const std::string& job_id, const Result<RepoJobResult>& result);

// The SSH settings of a library repository, resolved through its own, its project's and its
// profile's. Errors: "library lock poisoned", "no repository with id {id}".
struct JobAuth {
    std::optional<std::string> ssh_key_path;
    bool use_agent = false;
};
Result<JobAuth> job_repository(app::AppHandle& app, const std::string& repo_id);

}  // namespace morvik::jobs
