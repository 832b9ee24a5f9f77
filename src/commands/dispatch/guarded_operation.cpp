// The repository claim of the changing commands.
#include "commands/dispatch/guarded_operation.hpp"

#include "jobs/job_registry.hpp"

namespace morvik::commands {

// Ties a folder's claim in the job registry to an object's lifetime: take keeps the ticket the
// registry answers, and the destructor hands that ticket back.
Result<RepositoryClaim> RepositoryClaim::take(jobs::JobRegistry& jobs, std::string path) {
    auto claimed = jobs.claim_repository(path);
    if (!claimed) return fail(claimed.error());
    return RepositoryClaim{jobs, std::move(*claimed)};
}

RepositoryClaim::RepositoryClaim(RepositoryClaim&& other) noexcept
    : jobs_(std::exchange(other.jobs_, nullptr)), ticket_(std::move(other.ticket_)) {}

RepositoryClaim::~RepositoryClaim() {
    // Null after a move, so one ticket is released once.
    if (jobs_) jobs_->release_repository(ticket_);
}

}  // namespace morvik::commands
