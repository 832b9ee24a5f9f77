// Dropping stashes, each kept first under the program's own references.
#include <fmt/format.h>

#include <algorithm>

#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/kept/kept_refs.hpp"
#include "git/opening/open_repo.hpp"
#include "git/stashes/stash.hpp"
#include "git/stashes/stash_list.hpp"

namespace morvik::git {
namespace {

// Drops one or several stashes by index, keeping each stash's commit under a ref of its own before
// the stash goes. A batch is checked as a whole, then handed one stash at a time to the single
// drop, which lists the stashes and checks the locks afresh. The commands of each step are
// gathered into the outcome.
std::string stash_name(std::uint64_t index) {
    // Doubled braces print as one, so index 2 gives stash@{2}.
    return fmt::format("stash@{{{}}}", index);
}

bool is_listed(const std::vector<StashEntry>& stashes, std::uint64_t index) {
    return std::any_of(stashes.begin(), stashes.end(), [&](const auto& s) { return s.index == index; });
}

}  // namespace

LockFiles stash_drop_locks(std::size_t listed, std::size_t dropped) {
    LockFiles locks{.refs = {"refs/stash"}};
    // The last stash dropped deletes refs/stash, which rewrites packed-refs.
    locks.packed_refs = dropped >= listed;
    return locks;
}

Result<equiv::Outcome> drop_stash(const std::string& path, std::uint64_t index) {
    const std::string name = stash_name(index);
    auto stashes = list_stashes(path);
    if (!stashes) return fail(stashes.error());
    auto entry =
        std::find_if(stashes->begin(), stashes->end(), [&](const auto& s) { return s.index == index; });
    if (entry == stashes->end()) return fail(fmt::format("no {}", name));
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    if (auto free = require_no_lock_files(repo->get(), stash_drop_locks(stashes->size(), 1)); !free)
        return fail(free.error());
    git_oid id;
    if (int rc = git_oid_fromstr(&id, entry->id.c_str()); rc < 0) return fail(take_git_error(rc).message);
    // Keeping comes before dropping: if it fails the stash is still listed, and if the drop fails
    // the kept ref simply remains.
    auto kept = keep_ref(repo->get(), std::string{kept_stash_prefix}, id, kept_stash_reflog_message);
    if (!kept) return fail(kept.error());
    if (int rc = git_stash_drop(repo->get(), index); rc < 0) return fail(take_git_error(rc).message);
    return equiv::Outcome{
        fmt::format("Dropped {} ({}). It is kept 30 days as {}.", name, entry->message, kept->refname),
        {kept->command, equiv::git_command_line({"stash", "drop", name})}};
}

Result<equiv::Outcome> drop_stashes(const std::string& path, std::vector<std::uint64_t> indices) {
    // unique removes only neighbouring duplicates, and the drop loop relies on ascending order.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    auto stashes = list_stashes(path);
    if (!stashes) return fail(stashes.error());
    if (indices.empty()) return fail("no stash chosen");
    // Every index is checked before the first drop, so one unknown index drops nothing.
    for (auto index : indices)
        if (!is_listed(*stashes, index)) return fail(fmt::format("no {}", stash_name(index)));
    if (indices.size() == 1) return drop_stash(path, indices.front());
    {
        auto repo = open_repo_at(path);
        if (!repo) return fail(repo.error());
        // Checked for the full count: dropping 3 of 3 asks for packed-refs now, while the first
        // single drop, 1 of 3, would not.
        if (auto free = require_no_lock_files(repo->get(), stash_drop_locks(stashes->size(), indices.size()));
            !free)
            return fail(free.error());
    }
    equiv::Outcome dropped{
        fmt::format("Dropped {} stashes. Each is kept 30 days under Kept.", indices.size()), {}};
    // Highest index first, because a drop moves later stashes down by one: with 1 and 3 chosen,
    // dropping 1 first would turn 3 into 2.
    for (auto index = indices.rbegin(); index != indices.rend(); ++index) {
        auto one = drop_stash(path, *index);
        // Stashes dropped before a failure stay dropped.
        if (!one) return fail(one.error());
        for (auto& line : one->commands) dropped.commands.push_back(std::move(line));
    }
    return dropped;
}

}  // namespace morvik::git
