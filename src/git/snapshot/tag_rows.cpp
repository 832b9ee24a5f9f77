// Tags lined up against the remotes.
#include "git/snapshot/tag_rows.hpp"

#include <map>
#include <string_view>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/commits/commit_graph.hpp"
#include "git/references/reference_iteration.hpp"

namespace morvik::git {
namespace {

// Full name "refs/tags/..." keeps a branch or other reference of the same short name from being
// picked. A name that doesn't resolve and a tag of a tree or blob both give none, and libgit2's
// error is cleared because that is an answer here, not a failure.
std::optional<std::string> tag_commit(git_repository* repo, const std::string& tag) {
    git_object* raw = nullptr;
    if (git_revparse_single(&raw, repo, ("refs/tags/" + tag).c_str()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    Object target{raw};
    git_object* peeled_raw = nullptr;
    if (git_object_peel(&peeled_raw, target.get(), GIT_OBJECT_COMMIT) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    Object peeled{peeled_raw};
    return oid_text(*git_object_id(peeled.get()));
}

}  // namespace

Result<TagCommits> read_tag_commits(git_repository* repo, const ReferenceList* refs) {
    // The graph answers "commit" for the lightweight tags without reading each object's header.
    auto graph = CommitGraph::open(repo);
    // Without a graph the peeler gets a null pointer and the walk still runs.
    CommitPeeler peeler(repo, graph ? &*graph : nullptr);
    TagCommits commits;
    auto keep = [&](git_reference* ref) -> Status {
        // Drops the ten characters of the prefix, so "refs/tags/rel/1.0" is keyed "rel/1.0"; this
        // holds because both walks below are limited to that prefix.
        std::string tag = git_reference_name(ref) + std::string_view("refs/tags/").size();
        auto commit = peeler.commit_of(ref);
        // A tag with no commit is stored too, so a later lookup finds it and needn't peel it
        // again.
        commits.emplace(tag, commit ? std::optional(oid_text(*commit)) : std::nullopt);
        return {};
    };
    auto walked = refs ? refs->for_each_under("refs/tags/", keep)
                       : for_each_reference_matching(repo, "refs/tags/*", keep);
    if (!walked) return std::unexpected(walked.error());
    return commits;
}

// The order of the tests matters: without a tag list nothing can be called missing. For commit a1,
// a list holding a1 gives Same, one holding b2 gives Different with b2, and one without the tag
// gives Missing.
TagCell tag_cell(const std::string& tag, const std::string& commit, const RemoteCheck* check) {
    if (!check || !check->tags) return {TagState::Unchecked, std::nullopt};
    auto seen = check->tags->find(tag);
    if (seen == check->tags->end()) return {TagState::Missing, std::nullopt};
    if (seen->second == commit) return {TagState::Same, std::nullopt};
    return {TagState::Different, seen->second};
}

std::vector<TagRow> collect_tag_rows(const std::vector<std::string>& tags,
                                     const std::vector<RemoteRow>& remotes, git_repository* repo,
                                     const RepoRemoteChecks* checks, const TagCommits* known) {
    auto commit_of_tag = [&](const std::string& tag) {
        // A known entry is final even when it holds none; only a tag absent from the map is read
        // from the repository.
        if (known)
            if (auto found = known->find(tag); found != known->end()) return found->second;
        return tag_commit(repo, tag);
    };
    std::vector<TagRow> rows;
    for (const auto& tag : tags) {
        auto commit = commit_of_tag(tag);
        if (!commit) continue;
        TagRow row{tag, *commit, {}};
        // One cell is pushed for every remote, checked or not, so cell i belongs to remote i.
        for (const auto& remote : remotes)
            row.cells.push_back(tag_cell(tag, *commit, check_of(checks, remote.name)));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace morvik::git
