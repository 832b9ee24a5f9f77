// Lock files an operation will need, checked up front.
#include "git/file_safety/lock_files.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

#include "git/base/handles.hpp"
#include "git/base/lock_file_error.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// symlink_status looks at the entry itself, so a link named index.lock whose target is gone still
// counts as a lock file. An entry that cannot be looked at counts as absent.
bool exists_as_entry(const std::string& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// HEAD, the index and refs of a worktree's own live in its git folder; the rest in the common one.
bool is_per_worktree_ref(const std::string& refname) {
    return refname.find('/') == std::string::npos || refname.starts_with("refs/worktree/") ||
           refname.starts_with("refs/bisect/") || refname.starts_with("refs/rewritten/");
}

// Both folders come from libgit2 with a trailing slash, so names are appended directly:
// refs/heads/main gives refs/heads/main.lock under the common folder. The order here decides which
// lock is reported first.
std::vector<std::string> lock_paths(git_repository* repo, const LockFiles& locks) {
    const std::string git_folder = git_repository_path(repo);
    const std::string common = git_repository_commondir(repo);
    std::vector<std::string> paths;
    if (locks.index) paths.push_back(git_folder + "index.lock");
    if (locks.head) paths.push_back(git_folder + "HEAD.lock");
    for (const auto& ref : locks.refs)
        paths.push_back((is_per_worktree_ref(ref) ? git_folder : common) + ref + ".lock");
    if (locks.packed_refs) paths.push_back(common + "packed-refs.lock");
    if (locks.config) paths.push_back(common + "config.lock");
    return paths;
}

}  // namespace

LockFiles& add_current_branch(git_repository* repo, LockFiles& locks) {
    locks.head = true;
    git_reference* raw = nullptr;
    // HEAD is looked up without being resolved, so an unborn branch is named too, before its
    // reference exists. When the lookup fails, HEAD.lock alone is added.
    if (git_reference_lookup(&raw, repo, "HEAD") < 0) {
        git_error_clear();
        return locks;
    }
    Reference head{raw};
    if (git_reference_type(head.get()) == GIT_REFERENCE_SYMBOLIC)
        locks.refs.emplace_back(git_reference_symbolic_target(head.get()));
    return locks;
}

LockFiles& add_deleted_ref(LockFiles& locks, const std::string& refname) {
    locks.refs.push_back(refname);
    locks.packed_refs = true;
    return locks;
}

// This only looks and takes no lock, so a lock file that appears afterwards is met by the
// operation itself.
Status require_no_lock_files(git_repository* repo, const LockFiles& locks) {
    for (const auto& path : lock_paths(repo, locks))
        if (exists_as_entry(path)) return fail(lock_file_text(path));
    return {};
}

}  // namespace morvik::git
