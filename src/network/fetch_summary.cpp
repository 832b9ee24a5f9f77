// Remote-tracking maps before and after a fetch, and the count of what arrived.
#include "network/fetch_summary.hpp"

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/references/reference_iteration.hpp"

namespace morvik::network {
namespace {

// Compares two maps of a remote's tracking references, one read before a fetch and one after it,
// and sorts the names into new, moved and gone. When a name is new or has moved, it also counts
// the commits that came along: a history walk starts from the ids after the fetch and leaves out
// what the earlier ids and the local branches reach. The first map must be read before the fetch
// runs, because the fetch changes the references it is read from.
Status hide_local_branches(git_repository* repo, git_revwalk* walk) {
    git_branch_iterator* raw = nullptr;
    if (int rc = git_branch_iterator_new(&raw, repo, GIT_BRANCH_LOCAL); rc < 0)
        return fail(git::take_git_error(rc).text());
    git::BranchIterator branches{raw};
    for (;;) {
        git_reference* next = nullptr;
        git_branch_t type;
        int rc = git_branch_next(&next, &type, branches.get());
        if (rc == GIT_ITEROVER) return {};
        if (rc < 0) return fail(git::take_git_error(rc).text());
        git::Reference branch{next};
        const git_oid* target = git_reference_target(branch.get());
        // A symbolic branch holds no id of its own, so there is nothing to hide for it.
        if (!target) continue;
        if (int hidden = git_revwalk_hide(walk, target); hidden < 0)
            return fail(git::take_git_error(hidden).text());
    }
}

Result<std::uint64_t> count_new_commits(git_repository* repo, const RemoteTrackingMap& before,
                                        const RemoteTrackingMap& after) {
    git_revwalk* raw = nullptr;
    if (int rc = git_revwalk_new(&raw, repo); rc < 0) return fail(git::take_git_error(rc).text());
    git::Revwalk walk{raw};
    for (const auto& [name, id] : after)
        if (int rc = git_revwalk_push(walk.get(), &id); rc < 0) return fail(git::take_git_error(rc).text());
    // An id in both maps is pushed and then hidden, and hiding wins, so a branch that stayed put
    // adds nothing. With a branch at A before and at C after, in a history A, B, C, the walk
    // yields C and B and the count is 2.
    for (const auto& [name, id] : before)
        if (int rc = git_revwalk_hide(walk.get(), &id); rc < 0) return fail(git::take_git_error(rc).text());
    if (auto hidden = hide_local_branches(repo, walk.get()); !hidden) return fail(hidden.error());

    std::uint64_t count = 0;
    git_oid next;
    for (;;) {
        int rc = git_revwalk_next(&next, walk.get());
        if (rc == GIT_ITEROVER) break;
        // A commit the walk cannot read is not counted; the walk goes on.
        if (rc < 0) {
            git_error_clear();
            continue;
        }
        ++count;
    }
    return count;
}

}  // namespace

Result<RemoteTrackingMap> remote_tracking_refs(git_repository* repo, const std::string& remote) {
    // The closing slash keeps a remote named "origin" from taking in the references of one named
    // "origin2".
    const std::string prefix = "refs/remotes/" + remote + "/";
    RemoteTrackingMap refs;
    auto walked = git::for_each_reference(repo, [&](git_reference* ref) -> Status {
        std::string_view name = git_reference_name(ref);
        if (!is_valid_utf8(name) || !name.starts_with(prefix)) return {};
        const git_oid* target = git_reference_target(ref);
        std::string_view short_name = git_reference_shorthand(ref);
        if (!target || !is_valid_utf8(short_name)) return {};
        refs.insert_or_assign(std::string(short_name), *target);
        return {};
    });
    if (!walked) return fail(walked.error());
    return refs;
}

Result<FetchSummary> count_fetched_commits(git_repository* repo, const RemoteTrackingMap& before,
                                           const RemoteTrackingMap& after) {
    FetchSummary summary;
    // With {origin/main: A, origin/old: B} before and {origin/main: C, origin/dev: D} after,
    // origin/main is updated, origin/dev is new, and the loop after this one finds origin/old
    // deleted.
    for (const auto& [name, id] : after) {
        auto old = before.find(name);
        if (old == before.end())
            summary.new_refs.push_back(name);
        else if (!git_oid_equal(&old->second, &id))
            summary.updated_refs.push_back(name);
    }
    for (const auto& [name, id] : before)
        if (!after.contains(name)) summary.deleted_refs.push_back(name);
    // Deletions alone bring no commits, so the walk is skipped and the count stays 0.
    if (summary.updated_refs.empty() && summary.new_refs.empty()) return summary;

    auto counted = count_new_commits(repo, before, after);
    if (!counted) return fail(counted.error());
    summary.new_commits = *counted;
    return summary;
}

}  // namespace morvik::network
