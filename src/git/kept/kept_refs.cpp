// Keeping commits under "refs/morvik/": names with a millisecond stamp, the 30-day pruning, the
// branch backups and the kept uncommitted work.
#include "git/kept/kept_refs.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <vector>

#include "core/clock.hpp"
#include "core/unicode_text.hpp"
#include "equiv/git_command_line.hpp"
#include "git/base/conflict_paths.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/base/program_signature.hpp"
#include "git/base/read_head.hpp"
#include "git/base/reference_exists.hpp"
#include "git/base/repository_index.hpp"
#include "git/base/tree_entries.hpp"
#include "git/filters/filter_session.hpp"
#include "git/opening/open_repo.hpp"
#include "git/work_tree/work_folder_staging.hpp"
#include "git/work_tree/work_tree_scan.hpp"

namespace morvik::git {
namespace {

constexpr std::int64_t retention_millis = 2'592'000'000;  // 30 days
constexpr const char* kept_work_message = "Uncommitted work, kept by Morvik before it was discarded";

Status prune_older_than(git_repository* repo, const std::string& prefix, std::int64_t cutoff) {
    const std::string glob = prefix + "*";
    git_reference_iterator* raw = nullptr;
    if (int rc = git_reference_iterator_glob_new(&raw, repo, glob.c_str()); rc < 0)
        return fail(take_git_error(rc).text());
    ReferenceIterator refs{raw};
    std::vector<std::string> old;
    for (;;) {
        const char* name = nullptr;
        int rc = git_reference_next_name(&name, refs.get());
        if (rc == GIT_ITEROVER) break;
        if (rc < 0) return fail(take_git_error(rc).text());
        std::string_view text{name};
        if (!is_valid_utf8(text) || !text.starts_with(prefix)) continue;
        auto stamp = read_kept_stamp(text.substr(prefix.size()));
        if (stamp && *stamp < cutoff) old.emplace_back(text);
    }
    for (const auto& name : old)
        if (int rc = git_reference_remove(repo, name.c_str()); rc < 0) return fail(take_git_error(rc).text());
    return {};
}

std::string free_name(git_repository* repo, const std::string& prefix, std::int64_t stamp) {
    std::string name = fmt::format("{}{}", prefix, stamp);
    for (int n = 2; reference_exists(repo, name); ++n) name = fmt::format("{}{}-{}", prefix, stamp, n);
    return name;
}

// The tree of the work files with every change staged, built in the repository's index in
// memory; the index is read back from disk afterwards, so nothing of it is written.
Result<git_oid> work_tree_as_tree(git_repository* repo) {
    auto opened = repository_index(repo);
    if (!opened) return fail(opened.error());
    Index index = std::move(*opened);
    auto build = [&]() -> Result<git_oid> {
        // The discards and the reset leave an untracked nested repository in place, so the kept
        // work leaves it out.
        if (auto staged = stage_work_folder(repo, index.get()); !staged) return fail(staged.error());
        // A conflicted path is kept as its work file holds it; one without a work file is gone.
        for (const auto& path : collect_conflict_paths(index.get())) {
            int rc = git_index_add_bypath(index.get(), path.c_str());
            if (rc == GIT_ENOTFOUND) {
                git_error_clear();
                rc = git_index_remove_bypath(index.get(), path.c_str());
            }
            if (rc < 0) return fail(take_git_error(rc).text());
        }
        git_oid tree;
        if (int rc = git_index_write_tree(&tree, index.get()); rc < 0) return fail(take_git_error(rc).text());
        return tree;
    };
    // Where case is ignored, libgit2 takes a work file for the index entry of another case
    // (A.txt for a.txt) and fails to stat the entry's own name: the kept copy compares names
    // exactly, so it holds each work file under the name it has.
    const int caps = git_index_caps(index.get());
    if (caps & GIT_INDEX_CAPABILITY_IGNORE_CASE)
        if (int rc = git_index_set_caps(index.get(), caps & ~GIT_INDEX_CAPABILITY_IGNORE_CASE); rc < 0)
            return fail(take_git_error(rc).text());
    auto tree = build();
    if (int rc = git_index_set_caps(index.get(), caps); rc < 0) return fail(take_git_error(rc).text());
    if (int rc = git_index_read(index.get(), 1); rc < 0) return fail(take_git_error(rc).text());
    return tree;
}

Result<git_oid> commit_kept_work(git_repository* repo, const git_oid& tree_id, git_commit* parent) {
    git_tree* raw = nullptr;
    if (int rc = git_tree_lookup(&raw, repo, &tree_id); rc < 0) return fail(take_git_error(rc).text());
    Tree tree{raw};
    auto signature = program_signature();
    if (!signature) return fail(signature.error());
    const git_commit* parents[] = {parent};
    git_oid id;
    if (int rc = git_commit_create(&id, repo, nullptr, signature->get(), signature->get(), nullptr,
                                   kept_work_message, tree.get(), parent ? 1 : 0, parents);
        rc < 0)
        return fail(take_git_error(rc).text());
    return id;
}

// The kept-work commit's id, or none when the work tree holds nothing HEAD does not.
Result<std::optional<git_oid>> kept_work_commit(git_repository* repo) {
    auto tree = work_tree_as_tree(repo);
    if (!tree) return fail(tree.error());
    auto head = read_head(repo);
    if (head) {
        if (git_oid_equal(&*tree, git_commit_tree_id(head->commit.get()))) return std::nullopt;
        return commit_kept_work(repo, *tree, head->commit.get());
    }
    // No commits yet: the work is kept in a commit of its own rather than lost.
    if (is_empty_tree(repo, *tree)) return std::nullopt;
    return commit_kept_work(repo, *tree, nullptr);
}

}  // namespace

Result<KeptNote> keep_ref(git_repository* repo, const std::string& prefix, const git_oid& commit,
                          const std::string& reflog_message) {
    const std::int64_t stamp = std::max<std::int64_t>(now_unix_millis(), 0);
    if (auto pruned = prune_older_than(repo, prefix, std::max<std::int64_t>(stamp - retention_millis, 0));
        !pruned)
        return fail(pruned.error());
    const std::string name = free_name(repo, prefix, stamp);
    // libgit2 keeps logs only for branches and HEAD unless asked; the reflog carries our message.
    if (int rc = git_reference_ensure_log(repo, name.c_str()); rc < 0) return fail(take_git_error(rc).text());
    git_reference* raw = nullptr;
    if (int rc = git_reference_create(&raw, repo, name.c_str(), &commit, 0, reflog_message.c_str()); rc < 0)
        return fail(take_git_error(rc).text());
    Reference made{raw};
    return KeptNote{name, equiv::git_command_line({"update-ref", name, oid_text(commit)})};
}

Result<std::optional<KeptNote>> keep_agent_backup(const std::string& path,
                                                  const std::optional<std::string>& branch) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    std::string name;
    std::optional<git_oid> commit;
    if (branch) {
        git_reference* raw = nullptr;
        if (int rc = git_branch_lookup(&raw, repo->get(), branch->c_str(), GIT_BRANCH_LOCAL); rc < 0) {
            take_git_error(rc);
            return fail(fmt::format("no such branch: {}", *branch));
        }
        Reference ref{raw};
        name = *branch;
        if (const git_oid* target = git_reference_target(ref.get())) commit = *target;
    } else {
        auto head = read_head(repo->get());
        if (!head) return std::nullopt;
        name = head->branch.value_or("HEAD");
        commit = *git_commit_id(head->commit.get());
    }
    if (!commit) return std::nullopt;
    auto kept =
        keep_ref(repo->get(), fmt::format("{}{}/", kept_branch_prefix, name), *commit, backup_reflog_message);
    if (!kept) return fail(kept.error());
    return *kept;
}

Result<std::optional<KeptNote>> keep_uncommitted_work(const std::string& path, const WorkTreeScan* scan) {
    FilterSession filters;  // one process per long-running filter for every file kept
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto could_not_keep = [](const std::string& cause) {
        return fail(fmt::format("the uncommitted work could not be kept: {}", cause));
    };
    // One stat pass tells a clean folder, where staging everything in memory would read it twice.
    if (scan && is_clean(*scan)) return std::nullopt;
    if (!scan)
        if (auto own = scan_work_tree(repo->get()); own && is_clean(*own)) return std::nullopt;
    auto commit = kept_work_commit(repo->get());
    if (!commit) return could_not_keep(commit.error());
    if (!*commit) return std::nullopt;
    auto kept = keep_ref(repo->get(), std::string{kept_work_prefix}, **commit, kept_work_reflog_message);
    if (!kept) return could_not_keep(kept.error());
    return *kept;
}

void delete_reference_at(const std::string& path, const std::string& refname) {
    auto repo = open_repo_at(path);
    if (!repo) return;
    git_reference* raw = nullptr;
    if (git_reference_lookup(&raw, repo->get(), refname.c_str()) < 0) {
        git_error_clear();
        return;
    }
    Reference ref{raw};
    if (git_reference_delete(ref.get()) < 0) git_error_clear();
}

std::string with_kept_work_note(std::string text, const std::string& refname) {
    if (!text.empty() && text.back() != '.') text += '.';
    return fmt::format("{} The uncommitted work is kept as {}.", text, refname);
}

}  // namespace morvik::git
