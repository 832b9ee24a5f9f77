// Listing stashes: libgit2's stash walk, then each stash commit for its time and third parent.
#include "git/stashes/stash_list.hpp"

#include <git2.h>

#include "git/base/commit_texts.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/lookup_commit.hpp"
#include "git/base/oid_text.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

// Lists a repository's stashes in two passes. The first lets libgit2 walk the stashes while a
// callback copies each index, message and id into a vector; the second looks up each stash commit
// for its time and its untracked files. The branch comes from splitting the message text. A
// failure at any step returns an error in place of a partial list.
struct Stashed {
    std::size_t index;
    std::string message;
    git_oid id;
};

int collect_stash(std::size_t index, const char* message, const git_oid* id, void* payload) {
    // libgit2 lends the message and id only for the length of this call, so both are copied.
    static_cast<std::vector<Stashed>*>(payload)->push_back({index, text_or_empty(message), *id});
    return 0;
}

std::optional<std::string> after_prefix(std::string_view head, std::string_view prefix) {
    if (!head.starts_with(prefix)) return std::nullopt;
    return std::string(head.substr(prefix.size()));
}

}  // namespace

StashMessage split_stash_message(const std::string& text) {
    // The first ": " ends the head, as git allows no colon in a branch name. "WIP on main: 1234567
    // summary" gives the branch "main" and the message "WIP: 1234567 summary".
    auto colon = text.find(": ");
    if (colon == std::string::npos) return {std::nullopt, text};
    std::string_view head = std::string_view(text).substr(0, colon);
    std::string rest = text.substr(colon + 2);
    // git's and libgit2's message for a stash made without one of its own
    if (auto branch = after_prefix(head, "WIP on ")) return {branch, "WIP: " + rest};
    if (auto branch = after_prefix(head, "On ")) return {branch, rest};
    return {std::nullopt, rest};
}

Result<std::vector<StashEntry>> list_stashes(const std::string& path) {
    auto repo = open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    std::vector<Stashed> stashed;
    if (int rc = git_stash_foreach(repo->get(), collect_stash, &stashed); rc < 0)
        return fail(take_git_error(rc).text());

    std::vector<StashEntry> entries;
    for (const auto& stash : stashed) {
        auto commit = lookup_commit(repo->get(), stash.id);
        if (!commit) return std::unexpected(commit.error());
        auto [branch, message] = split_stash_message(stash.message);
        StashEntry entry{.index = stash.index,
                         .id = oid_text(stash.id),
                         .message = std::move(message),
                         .branch = std::move(branch),
                         .time = git_commit_time(commit->get()),
                         .untracked = false,
                         .untracked_commit = std::nullopt};
        // Parents count from 0, so 2 is the third; libgit2 returns null when the commit has fewer.
        if (const git_oid* third = git_commit_parent_id(commit->get(), 2)) {
            entry.untracked = true;
            entry.untracked_commit = oid_text(*third);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace morvik::git
