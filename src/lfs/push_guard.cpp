// The push guard.
#include "lfs/push_guard.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "lfs/lfs_endpoint.hpp"
#include "lfs/lfs_pointer.hpp"
#include "lfs/locks_client.hpp"
#include "lfs/object_store.hpp"
#include "lfs/read_only_marking.hpp"

namespace morvik::lfs {
namespace {

// Works out which paths and LFS objects a push would bring, refuses it when somebody else's lock
// covers one of those paths, and otherwise uploads the objects. check_push_locks drives it:
// pushed_changes walks the commits the remote lacks, and take_commit and take_delta gather their
// changes into one shared PushedChanges. A push with no lockable path and no LFS object ends
// there, before an endpoint is looked up. For a RemoteEndpoint the locks are checked before the
// transfer, so a lock refusal leaves nothing uploaded.
constexpr std::size_t named_at_most = 3;

// Gathered over all walked commits together, so a file changed in one commit and restored in a
// later one still counts. The set drops repeated paths; take_delta keeps the objects unique by
// oid.
struct PushedChanges {
    std::set<std::string> paths;
    std::vector<WantedObject> objects;
};

// Gives a path one spelling, since locks_on_paths compares whole strings: art\hero.png becomes
// art/hero.png.
std::string slashed(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Pushing the commit and hiding the remote's tracking refs leaves the commits reachable from the
// first but from none of the others. With history A-B-C-D, the tracking ref at B and D being
// pushed, the walk gives C and D. With no tracking ref for the remote, it gives the commit's whole
// history.
Result<git::Revwalk> walk_to_push(git_repository* repo, const std::string& remote, const git_oid& commit) {
    git_revwalk* raw = nullptr;
    if (int rc = git_revwalk_new(&raw, repo); rc < 0) return fail(git::take_git_error(rc).text());
    git::Revwalk walk{raw};
    if (int rc = git_revwalk_push(walk.get(), &commit); rc < 0) return fail(git::take_git_error(rc).text());
    git_reference_iterator* iterator_raw = nullptr;
    const std::string glob = fmt::format("refs/remotes/{}/*", remote);
    if (int rc = git_reference_iterator_glob_new(&iterator_raw, repo, glob.c_str()); rc < 0)
        return fail(git::take_git_error(rc).text());
    git::ReferenceIterator iterator{iterator_raw};
    git_reference* ref = nullptr;
    while (git_reference_next(&ref, iterator.get()) == 0) {
        git::Reference held{ref};
        const git_oid* target = git_reference_target(held.get());
        // A symbolic ref such as refs/remotes/origin/HEAD has no target of its own and hides
        // nothing.
        if (!target) continue;
        if (int rc = git_revwalk_hide(walk.get(), target); rc < 0)
            return fail(git::take_git_error(rc).text());
    }
    git_error_clear();
    return walk;
}

// The pointer the changed blob holds, when its header allows one.
std::optional<LfsPointer> pointer_of(git_repository* repo, git_odb* odb, const git_oid& id) {
    std::size_t size = 0;
    git_object_t type{};
    // The header gives the size before the content is asked for, so a large blob is dropped here
    // without a lookup.
    if (git_odb_read_header(&size, &type, odb, &id) < 0 || size > max_pointer_size) {
        git_error_clear();
        return std::nullopt;
    }
    git_blob* raw = nullptr;
    if (git_blob_lookup(&raw, repo, &id) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::Blob blob{raw};
    return parse_pointer({static_cast<const char*>(git_blob_rawcontent(blob.get())),
                          static_cast<std::size_t>(git_blob_rawsize(blob.get()))});
}

void take_delta(git_repository* repo, git_odb* odb, const git_diff_delta& delta, PushedChanges& changes) {
    // Both sides count, so deleting a locked file is caught although it leaves no new content.
    for (const char* path : {delta.old_file.path, delta.new_file.path})
        if (path && is_valid_utf8(path)) changes.paths.insert(slashed(path));
    const auto& side = delta.new_file;
    // A zero id on the new side means a deletion, and a submodule entry's id names a commit of
    // another repository, so neither has a blob to look up.
    if (!side.path || !is_valid_utf8(side.path) || git_oid_is_zero(&side.id) ||
        side.mode == GIT_FILEMODE_COMMIT)
        return;
    auto pointer = pointer_of(repo, odb, side.id);
    if (!pointer) return;
    // Two paths with the same content share one oid: the object is listed once, under the path met
    // first.
    bool known = std::any_of(changes.objects.begin(), changes.objects.end(),
                             [&](const WantedObject& object) { return object.oid == pointer->oid; });
    if (!known) changes.objects.push_back({slashed(side.path), pointer->oid, pointer->size});
}

// Compares the commit's tree with that of its first parent. For a merge, whatever differs from the
// first parent counts as changed, including what the other parents brought in.
Status take_commit(git_repository* repo, git_odb* odb, const git_oid& id, PushedChanges& changes) {
    git_commit* commit_raw = nullptr;
    if (int rc = git_commit_lookup(&commit_raw, repo, &id); rc < 0)
        return fail(git::take_git_error(rc).text());
    git::Commit commit{commit_raw};
    git_tree* tree_raw = nullptr;
    if (int rc = git_commit_tree(&tree_raw, commit.get()); rc < 0)
        return fail(git::take_git_error(rc).text());
    git::Tree tree{tree_raw};
    git::Tree parent_tree;
    git_commit* parent_raw = nullptr;
    // For a root commit, or a parent that can't be looked up, parent_tree stays empty, and the
    // diff against a null tree lists the commit's whole tree as added.
    if (git_commit_parentcount(commit.get()) > 0 && git_commit_parent(&parent_raw, commit.get(), 0) == 0) {
        git::Commit parent{parent_raw};
        git_tree* parent_tree_raw = nullptr;
        if (int rc = git_commit_tree(&parent_tree_raw, parent.get()); rc < 0)
            return fail(git::take_git_error(rc).text());
        parent_tree.reset(parent_tree_raw);
    }
    git_error_clear();
    git_diff* diff_raw = nullptr;
    if (int rc = git_diff_tree_to_tree(&diff_raw, repo, parent_tree.get(), tree.get(), nullptr); rc < 0)
        return fail(git::take_git_error(rc).text());
    git::Diff diff{diff_raw};
    for (std::size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i)
        take_delta(repo, odb, *git_diff_get_delta(diff.get(), i), changes);
    return {};
}

Result<PushedChanges> pushed_changes(git_repository* repo, const std::string& remote, const git_oid& commit) {
    auto walk = walk_to_push(repo, remote, commit);
    if (!walk) return fail(walk.error());
    git_odb* odb_raw = nullptr;
    if (int rc = git_repository_odb(&odb_raw, repo); rc < 0) return fail(git::take_git_error(rc).text());
    git::Odb odb{odb_raw};
    PushedChanges changes;
    git_oid next;
    int rc = 0;
    // Objects of intermediate commits are collected too, even when a later commit replaces the
    // file, because the pushed history still refers to them.
    while ((rc = git_revwalk_next(&next, walk->get())) == 0)
        if (auto taken = take_commit(repo, odb.get(), next, changes); !taken) return fail(taken.error());
    if (rc != GIT_ITEROVER) return fail(git::take_git_error(rc).text());
    git_error_clear();
    return changes;
}

// With the limit of 3, a count of 5 gives " and 2 more" and a count of 3 gives nothing.
std::string and_more(std::size_t count) {
    return count > named_at_most ? fmt::format(" and {} more", count - named_at_most) : "";
}

// Needs at least one lock, as an empty list would get the plural wording with no names. Four locks
// give three names with their owners, then " and 1 more".
std::string lock_refusal(const std::vector<Lock>& found) {
    std::vector<std::string> named;
    for (std::size_t i = 0; i < std::min(found.size(), named_at_most); ++i)
        named.push_back(fmt::format("{} (by {})", found[i].path, found[i].owner));
    return fmt::format("{}: {}{}. Ask them to unlock it, or force the unlock from Locks. Nothing was pushed.",
                       found.size() == 1 ? "A file it changes is locked by someone else"
                                         : "Files it changes are locked by others",
                       fmt::join(named, ", "), and_more(found.size()));
}

std::string not_uploaded(std::string cause) {
    while (cause.ends_with('.')) cause.pop_back();
    return fmt::format("LFS objects not uploaded: {}. Nothing was pushed.", cause);
}

// The verification's failure, or a server without it, skips the lock check.
Status check_locks(git_repository* repo, LfsClient& client, const std::string& reference,
                   const std::set<std::string>& paths, const LfsSshContext& context) {
    auto verified = verify_locks(client, reference, context);
    if (!verified || !*verified) return {};
    auto found = locks_on_paths(**verified, paths);
    // Comes before the refusal, so the cache takes the server's fresh locks even when the push is
    // refused.
    lfs_cache_file_writer(repo, **verified);
    if (!found.empty()) return fail(lock_refusal(found));
    return {};
}

}  // namespace

std::vector<Lock> locks_on_paths(const std::vector<Lock>& locks, const std::set<std::string>& paths) {
    std::vector<Lock> found;
    for (const auto& lock : locks)
        if (!lock.mine && paths.contains(lock.path)) found.push_back(lock);
    return found;
}

Result<bool> check_push_locks(git_repository* repo, const std::string& remote, const std::string& reference,
                              const git_oid& commit, const LfsSshContext& context,
                              const ProgressCallback& progress) {
    auto changes = pushed_changes(repo, remote, commit);
    if (!changes) return fail(changes.error());
    // Lockable paths only decide whether the locks are worth asking for; once asked, check_locks
    // tests all changed paths, lockable or not.
    bool lockable = std::any_of(changes->paths.begin(), changes->paths.end(),
                                [&](const std::string& path) { return is_lockable(repo, path); });
    if (!lockable && changes->objects.empty()) return false;
    auto endpoint = lfs_endpoint(repo, remote);
    if (!endpoint) return fail(not_uploaded(endpoint.error()));
    const auto store = lfs_store_folder(repo);
    Result<TransferResult> moved = TransferResult{};
    if (const auto* server = std::get_if<RemoteEndpoint>(&*endpoint)) {
        LfsClient client = new_lfs_client(server->url, server->ssh);
        if (auto checked = check_locks(repo, client, reference, changes->paths, context); !checked)
            return fail(checked.error());
        if (changes->objects.empty()) return false;
        moved =
            batch_transfer(client, Direction::Upload, reference, changes->objects, store, context, progress);
    } else {
        if (changes->objects.empty()) return false;
        moved = download_objects(*endpoint, Direction::Upload, reference, changes->objects, store, context,
                                 progress);
    }
    if (!moved) return fail(not_uploaded(moved.error()));
    // A transfer can succeed as a whole and still leave objects behind; one is enough to refuse,
    // since its pointer would reach the remote without its content.
    const auto& missing = moved->not_transferred;
    if (missing.empty()) return true;
    std::vector<std::string> named(missing.begin(),
                                   missing.begin() + std::min(missing.size(), named_at_most));
    return fail(
        fmt::format("LFS objects not uploaded: {}{} aren't in this repository's LFS store, nor on the server "
                    "(their content was never downloaded here). Nothing was pushed.",
                    fmt::join(named, ", "), and_more(missing.size())));
}

}  // namespace morvik::lfs
