// The references are collected once; the walk stops after `limit` commits.
#include "submodules/submodule_commits.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/branch_iteration.hpp"
#include "git/references/reference_iteration.hpp"
#include "git/work_tree/read_submodules.hpp"

namespace morvik::submodules {
namespace {

// git_oid is a plain C struct without an operator<, so the tag map needs this strict order to use
// it as a key.
struct OidLess {
    bool operator()(const git_oid& a, const git_oid& b) const { return git_oid_cmp(&a, &b) < 0; }
};

struct Tip {
    std::string name;
    git_oid commit;
};

// Gathered once per listing and read for each row. `server` holds the commits of remote-tracking
// references, and `tags` is keyed by commit, so several tags on one commit share an entry.
struct References {
    std::vector<git_oid> server;
    std::vector<Tip> branches;
    std::map<git_oid, std::vector<std::string>, OidLess> tags;
};

// Makes one pass each for remote-tracking references, local branches and tags. A callback returns
// success even for a reference it can't use, so one such reference is skipped, while a failure of
// the iteration itself fails the listing.
Result<References> collect_references(git_repository* repo) {
    References refs;
    auto remotes =
        git::for_each_reference_matching(repo, "refs/remotes/*", [&](git_reference* ref) -> Status {
            if (auto commit = git::peeled_commit_id(ref)) refs.server.push_back(*commit);
            return {};
        });
    if (!remotes) return fail(remotes.error());
    auto branches = git::for_each_branch(repo, GIT_BRANCH_LOCAL, {}, [&](git_reference* ref) -> Status {
        const char* name = nullptr;
        // Null for a symbolic reference, which has no commit id of its own; such a branch is left
        // out below.
        const git_oid* target = git_reference_target(ref);
        if (git_branch_name(&name, ref) < 0 || !is_valid_utf8(name) || !target) {
            git_error_clear();
            return {};
        }
        refs.branches.push_back({name, *target});
        return {};
    });
    if (!branches) return fail(branches.error());
    auto tags = git::for_each_reference_matching(repo, "refs/tags/*", [&](git_reference* ref) -> Status {
        // The key is the commit behind the tag, not the id of an annotated tag's own object, so
        // row_of can look it up by commit id. "refs/tags/v1" is stored as "v1".
        if (auto commit = git::peeled_commit_id(ref))
            refs.tags[*commit].push_back(
                std::string(git_reference_name(ref)).substr(std::strlen("refs/tags/")));
        return {};
    });
    if (!tags) return fail(tags.error());
    return refs;
}

// libgit2 doesn't count a commit as its own descendant, so equality is tested first. A failed
// graph query is cleared and counts as no.
bool is_or_descends(git_repository* repo, const git_oid& tip, const git_oid& commit) {
    if (git_oid_equal(&tip, &commit)) return true;
    const int rc = git_graph_descendant_of(repo, &tip, &commit);
    if (rc < 0) git_error_clear();
    return rc == 1;
}

Result<git::Revwalk> new_walk(git_repository* repo) {
    git_revwalk* raw = nullptr;
    if (int rc = git_revwalk_new(&raw, repo); rc < 0) return fail(git::take_git_error(rc).text());
    // Owned from here on, so the early returns below free the walk.
    git::Revwalk walk{raw};
    if (int rc = git_revwalk_sorting(walk.get(), GIT_SORT_TIME); rc < 0)
        return fail(git::take_git_error(rc).text());
    // A pattern that can't be pushed is passed over, and the walk goes on with the starting points
    // it has.
    for (const char* glob : {"refs/heads/*", "refs/remotes/*", "refs/tags/*"})
        if (git_revwalk_push_glob(walk.get(), glob) < 0) git_error_clear();
    // Adds a detached HEAD that no branch or tag contains. In a repository without a first commit
    // this fails, and the walk simply has no HEAD to start from.
    if (git_revwalk_push_head(walk.get()) < 0) git_error_clear();
    return walk;
}

// Turns a null or badly encoded text into an empty one, so the row still appears and its strings
// stay valid UTF-8 for JSON.
std::string valid_or_empty(const char* text) {
    return text && is_valid_utf8(text) ? text : std::string{};
}

// The initialiser follows the field order of SubmoduleCommit, so a change there must be made here
// too. Each row may query the commit graph once per branch and per server reference, so the cost
// grows with both.
SubmoduleCommit row_of(git_repository* repo, git_commit* commit, const References& refs) {
    const git_oid& id = *git_commit_id(commit);
    SubmoduleCommit row{git::oid_text(id),
                        valid_or_empty(git_commit_summary(commit)),
                        valid_or_empty(git_commit_author(commit)->name),
                        git_commit_time(commit),
                        {},
                        {},
                        false};
    if (auto tags = refs.tags.find(id); tags != refs.tags.end()) row.tags = tags->second;
    for (const auto& tip : refs.branches)
        if (is_or_descends(repo, tip.commit, id)) row.branches.push_back(tip.name);
    // Stops at the first server reference that contains the commit, whereas the branch loop above
    // has to try each one to collect the names.
    row.on_server = std::any_of(refs.server.begin(), refs.server.end(),
                                [&](const git_oid& target) { return is_or_descends(repo, target, id); });
    return row;
}

// Only a submodule row's path is accepted, so ".." or an absolute path opens nothing.
Result<std::string> submodule_folder(const std::string& path, const std::string& sub_path) {
    auto rows = git::list_submodules(path);
    if (!rows) return fail(rows.error());
    // Rows are matched with forward slashes, so "libs\zlib" is looked up as "libs/zlib"; the error
    // still quotes the path as the caller wrote it.
    std::string slashed = sub_path;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    if (!git::find_row(*rows, slashed)) return fail(fmt::format("no submodule at {}", sub_path));
    return (std::filesystem::path(path) / slashed).string();
}

}  // namespace

// The path is checked before any repository is opened, and the references are read before the loop
// because row_of needs them for each commit. A limit of 0 returns an empty list.
Result<std::vector<SubmoduleCommit>> list_submodule_commits(const std::string& path,
                                                            const std::string& sub_path,
                                                            std::uint64_t limit) {
    auto folder = submodule_folder(path, sub_path);
    if (!folder) return fail(folder.error());
    auto repo = git::open_repo_at(*folder);
    if (!repo) return fail(repo.error());
    auto walk = new_walk(repo->get());
    if (!walk) return fail(walk.error());
    auto refs = collect_references(repo->get());
    if (!refs) return fail(refs.error());
    std::vector<SubmoduleCommit> rows;
    git_oid id;
    // `taken` counts ids drawn from the walk, not rows: with a limit of 3 and one commit that
    // can't be looked up, two rows come back.
    for (std::uint64_t taken = 0; taken < limit;) {
        const int rc = git_revwalk_next(&id, walk->get());
        if (rc == GIT_ITEROVER) break;
        ++taken;  // an id the walk fails on uses up its place too, so the walk always ends
        if (rc < 0) {
            git_error_clear();
            continue;
        }
        git_commit* raw = nullptr;
        if (git_commit_lookup(&raw, repo->get(), &id) < 0) {
            git_error_clear();
            continue;
        }
        // Frees the commit at the end of each round; row_of has copied what it needs by then.
        git::Commit commit{raw};
        rows.push_back(row_of(repo->get(), commit.get(), *refs));
    }
    return rows;
}

}  // namespace morvik::submodules
