/*
 * Runs libgit2's safe checkout and turns a refusal into a message naming the paths in the way: the
 * callback gathers them in a set, which is read once the checkout has failed.
 */
#include "git/checkout_tree_safely.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <set>

#include "git/git_error.hpp"

namespace morvik::git {
namespace {

// libgit2 reports each path in the way before it changes anything.
int note_conflict(git_checkout_notify_t, const char* path, const git_diff_file*, const git_diff_file*,
                  const git_diff_file*, void* payload) {
    if (path) static_cast<std::set<std::string>*>(payload)->insert(path);
    // Zero lets libgit2 go on to the next conflict; another value would end the checkout at the
    // first, and the message would name one path only.
    return 0;
}

}  // namespace

Status checkout_tree_safely(git_repository* repo, const git_object* object, const std::string& operation) {
    std::set<std::string> in_the_way;
    git_checkout_options options = GIT_CHECKOUT_OPTIONS_INIT;
    options.checkout_strategy = GIT_CHECKOUT_SAFE;
    options.notify_flags = GIT_CHECKOUT_NOTIFY_CONFLICT;
    options.notify_cb = note_conflict;
    options.notify_payload = &in_the_way;
    if (int rc = git_checkout_tree(repo, object, &options); rc < 0) {
        auto error = take_git_error(rc);
        // With no conflict gathered, the failure has another cause, so libgit2's own message is
        // passed on.
        if (in_the_way.empty()) return fail(error.message);
        return fail(fmt::format("your local changes would be overwritten by {}: {} — commit them first",
                                operation, fmt::join(in_the_way, ", ")));
    }
    return {};
}

}  // namespace morvik::git
