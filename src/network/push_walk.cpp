// Walking from the pushed tip, hiding what the server has.
#include "network/push_walk.hpp"

#include "git/base/git_error.hpp"

namespace morvik::network {

// With an empty `known` nothing is hidden and the walk covers the tip's whole history.
Result<git::Revwalk> walk_commits_to_push(git_repository* repo, const git_oid& tip,
                                          const std::vector<git_oid>& known) {
    git_revwalk* raw = nullptr;
    if (int rc = git_revwalk_new(&raw, repo); rc < 0) return fail(git::take_git_error(rc).text());
    git::Revwalk walk{raw};
    if (int rc = git_revwalk_push(walk.get(), &tip); rc < 0) return fail(git::take_git_error(rc).text());
    // Hiding a commit hides its ancestors too: in A-B-C with tip C, hiding B leaves C alone. One
    // id that cannot be hidden fails the whole walk.
    for (const auto& id : known)
        if (int rc = git_revwalk_hide(walk.get(), &id); rc < 0) return fail(git::take_git_error(rc).text());
    return walk;
}

}  // namespace morvik::network
