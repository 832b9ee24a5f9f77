// The branch a remote treats as its main line.
#include "git/references/default_branch.hpp"

#include <fmt/format.h>

#include <string_view>

#include "git/base/handles.hpp"
#include "git/base/reference_exists.hpp"

namespace morvik::git {
namespace {

// The remote-tracking branch refs/remotes/{remote}/HEAD points at, without looking it up:
// a remote's HEAD may name a branch that a pruning fetch has since removed.
std::optional<std::string> remote_head_target(git_repository* repo, const std::string& remote) {
    constexpr std::string_view prefix = "refs/remotes/";
    git_reference* raw = nullptr;
    if (git_reference_lookup(&raw, repo, fmt::format("refs/remotes/{}/HEAD", remote).c_str()) < 0)
        return std::nullopt;
    Reference head{raw};
    if (git_reference_type(head.get()) != GIT_REFERENCE_SYMBOLIC) return std::nullopt;
    std::string_view target = git_reference_symbolic_target(head.get());
    if (!target.starts_with(prefix)) return std::nullopt;
    return std::string(target.substr(prefix.size()));
}

}  // namespace

std::optional<std::string> default_branch_of(git_repository* repo, const std::string& remote) {
    if (auto target = remote_head_target(repo, remote)) return target;
    for (const char* candidate : {"main", "master"}) {
        auto name = fmt::format("{}/{}", remote, candidate);
        if (reference_exists(repo, "refs/remotes/" + name)) return name;
    }
    return std::nullopt;
}

}  // namespace morvik::git
