// The busy guard of every changing command: the repository folder is claimed in the job registry
// for the whole operation and released on every way out, a fault's unwinding included.
#pragma once

#include <string>
#include <utility>

#include "core/result.hpp"
#include "jobs/job_registry.hpp"

namespace morvik::commands {

// A claim on one folder (keyed by what the folder is, claim_key.hpp); the destructor releases it.
class RepositoryClaim {
public:
    // Errors: "job lock poisoned", "a job is already running for {path}".
    static Result<RepositoryClaim> take(jobs::JobRegistry& jobs, std::string path);

    RepositoryClaim(RepositoryClaim&& other) noexcept;
    RepositoryClaim& operator=(RepositoryClaim&&) = delete;
    RepositoryClaim(const RepositoryClaim&) = delete;
    RepositoryClaim& operator=(const RepositoryClaim&) = delete;
    ~RepositoryClaim();

private:
    RepositoryClaim(jobs::JobRegistry& jobs, jobs::ClaimTicket ticket)
        : jobs_(&jobs), ticket_(std::move(ticket)) {}
    jobs::JobRegistry* jobs_;  // none once moved from
    jobs::ClaimTicket ticket_;
};

// The plain shape: claim, run `work` (answering Result<T>), release. A refused claim is the
// answer and `work` does not run.
template <class Work>
auto run_guarded(jobs::JobRegistry& jobs, const std::string& path, Work&& work) -> decltype(work()) {
    auto claim = RepositoryClaim::take(jobs, path);
    if (!claim) return fail(claim.error());
    return std::forward<Work>(work)();
}

}  // namespace morvik::commands
