// Deleting branches the clean-up plan offers.
#include "git/changes/remove_branches.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "git/changes/branches.hpp"
#include "git/changes/cleanup_plan.hpp"
#include "git/kept/kept_refs.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/branch_lookup.hpp"

namespace morvik::git {
namespace {

// The kept list is searched before the candidates, so a branch the plan holds back is refused with
// its own reason, and only a name found in neither list is called unknown. The first refusal ends
// the check, and one bad name refuses the whole request.
Status check_against_plan(const CleanupPlan& plan, const std::vector<std::string>& branches) {
    for (const auto& branch : branches) {
        auto kept =
            std::find_if(plan.kept.begin(), plan.kept.end(), [&](const auto& k) { return k.name == branch; });
        if (kept != plan.kept.end())
            return fail(fmt::format("{} isn't cleaned up: {}. Nothing was deleted.", branch, kept->reason));
        bool candidate = std::any_of(plan.candidates.begin(), plan.candidates.end(),
                                     [&](const auto& c) { return c.name == branch; });
        if (!candidate) return fail(fmt::format("no such branch: {}. Nothing was deleted.", branch));
    }
    return {};
}

// Every branch's lock files, before the first backup is made.
Status require_no_deletion_locks(const std::string& path, const std::vector<std::string>& branches) {
    // The locks to look for depend on the branch's reference, so each name is looked up first. A
    // name that can't be looked up ends the check here, while all the branches still exist.
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    for (const auto& branch : branches) {
        auto ref = lookup_branch(repo->get(), branch);
        if (!ref) return fail(ref.error());
        if (auto free = require_no_lock_files(repo->get(), branch_deletion_locks(ref->get())); !free)
            return fail(free.error());
    }
    return {};
}

// Text for a failure inside the deletion loop. If "b" fails with the cause "locked" after "a"
// went, it reads "b: locked. Deleted before it: a."; if nothing went before, it ends after the
// cause.
std::string failed_midway(const std::string& branch, const std::string& cause,
                          const std::vector<std::string>& done) {
    std::string before = done.empty() ? "" : fmt::format(" Deleted before it: {}.", fmt::join(done, ", "));
    return fmt::format("{}: {}.{}", branch, cause, before);
}

}  // namespace

Result<equiv::Outcome> remove_branches(const std::string& path, const std::vector<std::string>& branches) {
    // An empty list is a success with no commands, answered before the plan is made.
    if (branches.empty()) return equiv::Outcome{"No branches to delete.", {}};
    auto plan = cleanup_plan(path);
    if (!plan) return fail(plan.error());
    if (auto checked = check_against_plan(*plan, branches); !checked) return fail(checked.error());
    if (auto free = require_no_deletion_locks(path, branches); !free) return fail(free.error());
    std::vector<std::string> deleted;
    std::vector<std::string> commands;
    for (const auto& branch : branches) {
        // The backup comes before the deletion, so a failed backup stops the loop with this branch
        // still in place. Success can also carry no backup, and then no command is added for it.
        auto kept = keep_agent_backup(path, branch);
        if (!kept) return fail(failed_midway(branch, kept.error(), deleted));
        if (*kept) commands.push_back((*kept)->command);
        auto removed = remove_branch(path, branch);
        if (!removed) return fail(failed_midway(branch, removed.error(), deleted));
        // Commands are gathered in the order the work was done, a branch's backup ahead of its
        // deletion.
        commands.insert(commands.end(), removed->commands.begin(), removed->commands.end());
        // Added only once the deletion has succeeded, so failed_midway never lists the branch that
        // failed.
        deleted.push_back(branch);
    }
    std::string first = deleted.size() == 1 ? fmt::format("Deleted branch {}", deleted.front())
                                            : fmt::format("Deleted {} branches: {}", deleted.size(),
                                                          fmt::join(deleted, ", "));
    return equiv::Outcome{first + ". Each is kept 30 days as refs/morvik/backup/<branch>/…",
                          std::move(commands)};
}

}  // namespace morvik::git
