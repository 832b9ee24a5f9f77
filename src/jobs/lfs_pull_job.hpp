// Getting Git LFS files from "origin" for a repository job: the LfsPull kind's operation, the
// step after a pull, and the summary both word.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "network/remote_access.hpp"

namespace morvik::jobs {

// "Got {n files} from Git LFS.", then " {m stubs} still {is|are}: the server didn't have them."
std::string lfs_pull_summary_text(std::uint64_t fetched, std::uint64_t missing);

// Errors: "this repository has no Git LFS files checked out", "its Git LFS files weren't
// fetched: {E}".
Result<equiv::Outcome> get_lfs_files(const std::string& path, const network::RemoteAccess& access);

struct LfsAfterPull {
    std::string message;
    std::string command;
};

// Nothing when no LFS file of HEAD is a stub; a failed download is worded, never an error.
std::optional<LfsAfterPull> lfs_pull_after_pull(const std::string& path, const network::RemoteAccess& access);

}  // namespace morvik::jobs
