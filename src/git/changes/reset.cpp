// A reset through libgit2, which forces the checkout of a hard one; links in its way are set aside.
#include "git/changes/reset.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <optional>

#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/oid_text.hpp"
#include "git/base/read_head.hpp"
#include "git/base/resolve_commit_id.hpp"
#include "git/changes/hard_reset.hpp"
#include "git/file_safety/links_in_the_way.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/file_safety/repo_checks.hpp"
#include "git/filters/filter_session.hpp"
#include "git/opening/open_repo.hpp"
#include "git/work_tree/work_tree_scan.hpp"

namespace morvik::git {
namespace {

// The match is exact, so "Hard" or an empty text gives nullopt. The callers differ on that:
// reset_lock_files_free answers success, reset_branch refuses the mode.
std::optional<git_reset_t> reset_kind(const std::string& mode) {
    if (mode == "soft") return GIT_RESET_SOFT;
    if (mode == "mixed") return GIT_RESET_MIXED;
    if (mode == "hard") return GIT_RESET_HARD;
    return std::nullopt;
}

// A soft reset moves only the branch and leaves the index as it is, so the index lock matters for
// mixed and hard alone. The current branch moves in all three modes, so its locks are added each
// time.
Status require_no_reset_locks(git_repository* repo, git_reset_t kind) {
    LockFiles locks{.index = kind != GIT_RESET_SOFT};
    return require_no_lock_files(repo, add_current_branch(repo, locks));
}

}  // namespace

Status reset_lock_files_free(const std::string& path, const std::string& mode) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    const auto kind = reset_kind(mode);
    if (!kind) return {};  // the reset itself refuses the mode
    return require_no_reset_locks(repo->get(), *kind);
}

Result<equiv::Outcome> reset_branch(const std::string& path, const std::string& id, const std::string& mode,
                                    const WorkTreeScan* given_scan) {
    FilterSession filters;  // one process per long-running filter for the whole operation
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    if (auto clean = require_clean_state(repo->get()); !clean) return fail(clean.error());
    const auto kind = reset_kind(mode);
    if (!kind) return fail(fmt::format("not a reset mode: {}", mode));
    // Stays empty for a soft reset, which needs no work tree and so isn't refused in a bare
    // repository. Only the hard reset reads it further down.
    std::filesystem::path work;
    if (*kind != GIT_RESET_SOFT) {
        auto found = require_work_tree(repo->get());
        if (!found) return fail(found.error());
        work = *found;
    }
    // Read before anything moves: a repository without commits is refused here, and the branch
    // name is needed for the answer.
    auto head = read_head(repo->get());
    if (!head) return fail(head.error());
    if (auto free = require_no_reset_locks(repo->get(), *kind); !free) return fail(free.error());
    auto target = resolve_commit_id(repo->get(), id);
    if (!target) return fail(target.error());
    // A commit is one of libgit2's object types, so the cast is valid. The pointer is borrowed
    // from `target`, which has to live until the reset is done.
    const auto* object = reinterpret_cast<const git_object*>(target->get());
    // Declared outside the hard case so that what it holds is released only when the function
    // returns, after the checkout has succeeded or failed.
    std::optional<LinksAside> aside;
    if (*kind == GIT_RESET_HARD) {
        // One stat pass finds the links in the way and the paths the reset can change, so the
        // checkout looks at those alone, as git's reset looks only where the index says.
        auto scan = given_scan ? Result<WorkTreeScan>{*given_scan} : scan_work_tree(repo->get());
        if (!scan) return fail(scan.error());
        // This has to come before the checkout, which would otherwise meet the links still in its
        // way. The same scan then serves to work out the paths, so the work tree isn't read twice.
        auto set = set_links_aside_for_commit(repo->get(), work, target->get(), *scan);
        if (!set) return fail(set.error());
        aside.emplace(std::move(*set));
        // Two layers are tested here: a failed result is an error, while a success without a list
        // means the reset runs without a path limit.
        auto paths = paths_a_hard_reset_changes(repo->get(), target->get(), *scan);
        if (!paths) return fail(paths.error());
        auto done = *paths ? reset_hard_to(repo->get(), object, **paths)
                           : reset_hard_to(repo->get(), object, "the reset");
        if (!done) return fail(done.error());
    } else if (int rc = git_reset(repo->get(), object, *kind, nullptr); rc < 0) {
        return fail(take_git_error(rc).message);
    }
    const git_oid& to = *git_commit_id(target->get());
    // The answer names the branch, or HEAD when it is detached, with 7 digits of the id; the
    // command carries a 12-digit prefix of the same id.
    return equiv::Outcome{
        fmt::format("Reset {} to {} ({}).", head->branch.value_or("HEAD"), oid_text(to).substr(0, 7), mode),
        {equiv::git_command_line({"reset", "--" + mode, id_prefix12(to)})}};
}

}  // namespace morvik::git
