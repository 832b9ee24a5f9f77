// The repository claim of the changing commands.
#include "commands/guarded_operation.hpp"

namespace morvik::commands {

// A refused claim returns before any object exists, so no destructor can release a claim held
// elsewhere.
Result<RepositoryClaim> RepositoryClaim::take(jobs::JobRegistry& jobs, std::string path) {
    if (auto claimed = jobs.claim_repository(path); !claimed) return fail(claimed.error());
    return RepositoryClaim{jobs, std::move(path)};
}

// Nulling the source's registry pointer makes its destructor do nothing, so the claim is released
// once.
RepositoryClaim::RepositoryClaim(RepositoryClaim&& other) noexcept
    : jobs_(std::exchange(other.jobs_, nullptr)), path_(std::move(other.path_)) {}

RepositoryClaim::~RepositoryClaim() {
    if (jobs_) jobs_->release_repository(path_);
}

}  // namespace morvik::commands
