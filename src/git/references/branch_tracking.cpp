// The upstream written as git_branch_set_upstream writes it for a remote-tracking branch.
#include "git/references/branch_tracking.hpp"

#include <fmt/format.h>

#include <optional>
#include <string_view>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/references/remote_config.hpp"

namespace morvik::git {
namespace {

// Points a local branch at a remote-tracking branch by writing two configuration keys. The full
// name of the remote-tracking branch is run backwards through the remotes' fetch refspecs, which
// gives a remote and the reference on that remote, carried together in a Tracking. Nothing is
// written until exactly one remote has matched, so an unknown or ambiguous name leaves the
// configuration as it was.
struct Tracking {
    std::string remote;
    std::string merge;
};

// The merge reference `spec` maps back from `tracked` when its destination matches it.
std::optional<std::string> mapped_back(const std::string& text, const std::string& tracked) {
    git_refspec* raw = nullptr;
    // The 1 parses the text as a fetch refspec, which makes the source the remote's side and the
    // destination the local one.
    if (git_refspec_parse(&raw, text.c_str(), 1) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    std::unique_ptr<git_refspec, FreeWith<git_refspec_free>> spec{raw};
    if (!git_refspec_dst_matches(spec.get(), tracked.c_str())) return std::nullopt;
    Buf merge;
    if (git_refspec_rtransform(&merge.raw, spec.get(), tracked.c_str()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return std::string(merge.raw.ptr, merge.raw.size);
}

// Each remote's first refspec that maps onto `tracked`; exactly one remote may have one.
std::expected<Tracking, GitError> tracking_of(git_repository* repo, const std::string& tracked) {
    auto config = upstream_config(repo);
    if (!config) return std::unexpected(GitError{.message = config.error()});
    std::optional<Tracking> found;
    for (const auto& [remote, refspecs] : config->fetch) {
        for (const auto& text : refspecs) {
            auto merge = mapped_back(text, tracked);
            if (!merge) continue;
            // The break below ends the search within one remote, so a match already held here
            // comes from a different remote. Two refspecs of the same remote are no ambiguity.
            if (found)
                return std::unexpected(GitError{GIT_EAMBIGUOUS, GIT_ERROR_REFERENCE,
                                                fmt::format("reference '{}' is ambiguous", tracked)});
            found = Tracking{remote, std::move(*merge)};
            break;
        }
    }
    if (!found)
        return std::unexpected(GitError{GIT_ENOTFOUND, GIT_ERROR_REFERENCE,
                                        fmt::format("could not determine remote for '{}'", tracked)});
    return *found;
}

}  // namespace

std::expected<void, GitError> track_remote_branch(git_reference* branch, const std::string& remote_branch) {
    constexpr std::string_view heads = "refs/heads/";
    const std::string_view full = git_reference_name(branch);
    if (!full.starts_with(heads))
        return std::unexpected(
            GitError{GIT_ERROR, GIT_ERROR_INVALID, fmt::format("'{}' is not a local branch", full)});
    // The repository is borrowed from the reference and must not be freed here.
    git_repository* repo = git_reference_owner(branch);
    auto tracking = tracking_of(repo, "refs/remotes/" + remote_branch);
    if (!tracking) return std::unexpected(tracking.error());
    git_config* raw = nullptr;
    if (int rc = git_repository_config(&raw, repo); rc < 0) return std::unexpected(take_git_error(rc));
    Config config{raw};
    // Only the namespace is cut off, so refs/heads/topic/a gives topic/a and the key
    // branch.topic/a.remote.
    const std::string name{full.substr(heads.size())};
    if (int rc = git_config_set_string(config.get(), fmt::format("branch.{}.remote", name).c_str(),
                                       tracking->remote.c_str());
        rc < 0)
        return std::unexpected(take_git_error(rc));
    if (int rc = git_config_set_string(config.get(), fmt::format("branch.{}.merge", name).c_str(),
                                       tracking->merge.c_str());
        rc < 0)
        return std::unexpected(take_git_error(rc));
    return {};
}

}  // namespace morvik::git
