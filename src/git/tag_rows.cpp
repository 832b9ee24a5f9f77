// Tags lined up against the remotes.
#include "git/tag_rows.hpp"

#include <map>
#include <string_view>

#include "git/git_error.hpp"
#include "git/handles.hpp"
#include "git/oid_text.hpp"
#include "git/reference_iteration.hpp"

namespace morvik::git {
namespace {

// Resolves tags to the commits they lead to and sets them against what each remote holds. One walk
// over the tag references builds a map from tag to commit; the rows are then made from that map,
// with a lookup by name for a tag it lacks. A tag that leads to no commit stays in the map with an
// empty value and gets no row.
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

// Reads just the object's header, which gives its type without loading its content; an id that
// can't be read gives none.
std::optional<git_object_t> object_type(git_odb* odb, const git_oid& id) {
    std::size_t size = 0;
    git_object_t type = GIT_OBJECT_INVALID;
    if (git_odb_read_header(&size, &type, odb, &id) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return type;
}

// The commit a tag reference leads to without reading objects where git's packed-refs file
// records the fully peeled id, or the reference points straight at a commit; annotated tags
// git has not peeled, and symbolic references, are peeled as tag_commit does.
std::optional<std::string> tag_reference_commit(git_repository* repo, git_odb* odb, git_reference* ref,
                                                const std::string& tag) {
    if (git_reference_type(ref) != GIT_REFERENCE_DIRECT) return tag_commit(repo, tag);
    // Null unless a peeled id was recorded for the reference, in which case the reference's own
    // target is used.
    const git_oid* peeled = git_reference_target_peel(ref);
    const git_oid* target = peeled ? peeled : git_reference_target(ref);
    auto type = object_type(odb, *target);
    if (type == GIT_OBJECT_COMMIT) return oid_text(*target);
    if (type == GIT_OBJECT_TAG && !peeled) return tag_commit(repo, tag);
    // Reached when the tag leads to a tree or blob, or when its object can't be read.
    return std::nullopt;
}

}  // namespace

Result<TagCommits> read_tag_commits(git_repository* repo) {
    git_odb* raw = nullptr;
    if (int rc = git_repository_odb(&raw, repo); rc < 0) return fail(take_git_error(rc).text());
    Odb odb{raw};
    TagCommits commits;
    auto walked = for_each_reference_matching(repo, "refs/tags/*", [&](git_reference* ref) -> Status {
        // The pattern guarantees the prefix, so skipping its 10 characters turns "refs/tags/v1.0"
        // into "v1.0".
        std::string tag = git_reference_name(ref) + std::string_view("refs/tags/").size();
        commits.emplace(tag, tag_reference_commit(repo, odb.get(), ref, tag));
        return {};
    });
    if (!walked) return std::unexpected(walked.error());
    return commits;
}

namespace {

TagCell tag_cell(const std::string& tag, const std::string& commit, const RemoteCheck* check) {
    // Without a tag list from the remote nothing can be said about the tag, which is kept apart
    // from Missing, where a list exists and lacks it.
    if (!check || !check->tags) return {TagState::Unchecked, std::nullopt};
    auto seen = check->tags->find(tag);
    if (seen == check->tags->end()) return {TagState::Missing, std::nullopt};
    if (seen->second == commit) return {TagState::Same, std::nullopt};
    return {TagState::Different, seen->second};
}

}  // namespace

std::vector<TagRow> collect_tag_rows(const std::vector<std::string>& tags,
                                     const std::vector<RemoteRow>& remotes, git_repository* repo,
                                     const RepoRemoteChecks* checks, const TagCommits* known) {
    auto commit_of_tag = [&](const std::string& tag) {
        // An entry with an empty value counts as found, so a tag already known to lead to no
        // commit isn't resolved again.
        if (known)
            if (auto found = known->find(tag); found != known->end()) return found->second;
        return tag_commit(repo, tag);
    };
    std::vector<TagRow> rows;
    for (const auto& tag : tags) {
        auto commit = commit_of_tag(tag);
        if (!commit) continue;
        TagRow row{tag, *commit, {}};
        // One cell is added per remote, so a row's cells stand in the same order as `remotes`.
        for (const auto& remote : remotes) {
            const RemoteCheck* check = nullptr;
            if (checks)
                if (auto found = checks->find(remote.name); found != checks->end()) check = &found->second;
            row.cells.push_back(tag_cell(tag, *commit, check));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace morvik::git
