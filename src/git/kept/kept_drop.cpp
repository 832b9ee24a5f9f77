// Dropping kept references under refs/morvik/.
#include "git/kept/kept_drop.hpp"

#include <fmt/format.h>

#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

// Deletes references under one prefix and returns, with the message, the git command that does the
// same. A list gets a first pass over all names and their lock files, on a repository handle
// closed before the deletions; then each name goes through drop_kept_ref, which opens the
// repository and checks again.
constexpr std::string_view kept_namespace = "refs/morvik/";

Status check_kept_name(git_repository* repo, const std::string& refname) {
    if (!refname.starts_with(kept_namespace))
        return fail(fmt::format("{} isn't something Morvik kept", refname));
    git_oid ignored;
    if (int rc = git_reference_name_to_id(&ignored, repo, refname.c_str()); rc < 0) {
        take_git_error(rc);
        return fail(fmt::format("nothing kept as {}", refname));
    }
    return {};
}

}  // namespace

Result<equiv::Outcome> drop_kept_ref(const std::string& path, const std::string& refname) {
    // Tested before the repository is opened, so a name such as refs/heads/main is refused without
    // reading anything.
    if (!refname.starts_with(kept_namespace))
        return fail(fmt::format("{} isn't something Morvik kept", refname));
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    git_reference* raw = nullptr;
    if (int rc = git_reference_lookup(&raw, repo->get(), refname.c_str()); rc < 0) {
        take_git_error(rc);
        return fail(fmt::format("nothing kept as {}", refname));
    }
    Reference ref{raw};
    LockFiles locks;
    // Asked before the delete, so a lock file in the way refuses the drop while the reference
    // still stands.
    if (auto free = require_no_lock_files(repo->get(), add_deleted_ref(locks, refname)); !free)
        return fail(free.error());
    if (int rc = git_reference_delete(ref.get()); rc < 0) return fail(take_git_error(rc).text());
    return equiv::Outcome{fmt::format("Deleted {}.", refname),
                          {equiv::git_command_line({"update-ref", "-d", refname})}};
}

Result<equiv::Outcome> drop_kept_refs(const std::string& path, const std::vector<std::string>& refnames) {
    {
        auto repo = open_repo_at(path);
        if (!repo) return fail(repo.error());
        LockFiles locks;
        for (const auto& name : refnames) {
            if (auto checked = check_kept_name(repo->get(), name); !checked) return fail(checked.error());
            add_deleted_ref(locks, name);
        }
        if (auto free = require_no_lock_files(repo->get(), locks); !free) return fail(free.error());
    }
    // An empty list gets this answer only after the repository has opened, so a bad path is
    // reported first.
    if (refnames.empty()) return fail("nothing chosen");
    if (refnames.size() == 1) return drop_kept_ref(path, refnames.front());
    equiv::Outcome outcome{fmt::format("Deleted {} kept refs.", refnames.size()), {}};
    for (const auto& name : refnames) {
        auto dropped = drop_kept_ref(path, name);
        if (!dropped) return fail(dropped.error());
        // A successful drop_kept_ref returns exactly one command, so front() has an element, and
        // the commands follow the order of the names.
        outcome.commands.push_back(dropped->commands.front());
    }
    return outcome;
}

}  // namespace morvik::git
