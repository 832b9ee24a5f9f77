// A reset through libgit2, which forces the checkout of a hard one.
#include "git/reset.hpp"

#include <fmt/format.h>

#include <optional>

#include "equiv/git_command_line.hpp"
#include "git/git_error.hpp"
#include "git/oid_text.hpp"
#include "git/open_repo.hpp"
#include "git/read_head.hpp"
#include "git/replaced_files.hpp"
#include "git/repo_checks.hpp"
#include "git/resolve_commit_id.hpp"

namespace morvik::git {
namespace {

// Matches the lower-case words exactly, so "Hard" or an empty string gives none, which
// reset_branch turns into an error.
std::optional<git_reset_t> reset_kind(const std::string& mode) {
    if (mode == "soft") return GIT_RESET_SOFT;
    if (mode == "mixed") return GIT_RESET_MIXED;
    if (mode == "hard") return GIT_RESET_HARD;
    return std::nullopt;
}

}  // namespace

// Every refusal comes before git_reset, the one call here that moves the branch, so a bad mode or
// an id that does not resolve changes nothing.
Result<equiv::Outcome> reset_branch(const std::string& path, const std::string& id, const std::string& mode) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    if (auto clean = require_clean_state(repo->get()); !clean) return fail(clean.error());
    const auto kind = reset_kind(mode);
    if (!kind) return fail(fmt::format("not a reset mode: {}", mode));
    // A soft reset moves only the branch, so it alone can run in a bare repository.
    if (*kind != GIT_RESET_SOFT)
        if (auto work = require_work_tree(repo->get()); !work) return fail(work.error());
    auto head = read_head(repo->get());
    if (!head) return fail(head.error());
    auto target = resolve_commit_id(repo->get(), id);
    if (!target) return fail(target.error());
    // libgit2 forces the strategy of a hard reset; the rest of the options are ours.
    git_checkout_options checkout = GIT_CHECKOUT_OPTIONS_INIT;
    // Must outlive git_reset: attach stores its address as the callbacks' payload. Only a hard
    // reset checks files out, so the other modes remove none.
    ReplacedFiles replaced{repo->get()};
    replaced.attach(checkout);
    if (int rc = git_reset(repo->get(), reinterpret_cast<const git_object*>(target->get()), *kind, &checkout);
        rc < 0)
        return fail(take_git_error(rc).message);
    // Points into the commit that target holds. The command shown names this resolved commit, not
    // the text passed as id.
    const git_oid& to = *git_commit_id(target->get());
    return equiv::Outcome{
        fmt::format("Reset {} to {} ({}).", head->branch.value_or("HEAD"), oid_text(to).substr(0, 7), mode),
        {equiv::git_command_line({"reset", "--" + mode, id_prefix12(to)})}};
}

}  // namespace morvik::git
