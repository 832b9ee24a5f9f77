// The stat pass over the work tree and what it found.
#include "git/work_tree/work_tree_scan.hpp"

#include <algorithm>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/repository_index.hpp"
#include "git/opening/index_cache_tree.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

// libgit2 lists an untracked or ignored folder as "build/", while ScanListing::covers looks for
// "build".
std::string without_slash(std::string path) {
    if (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

// False also when the answer cannot be had: with conflicts, or without a commit at HEAD, even if
// the index is empty.
bool index_writes_head_tree(git_repository* repo, git_index* index) {
    git_object* raw = nullptr;
    if (git_index_has_conflicts(index) || git_revparse_single(&raw, repo, "HEAD^{tree}") < 0) {
        git_error_clear();
        return false;
    }
    Object head_tree{raw};
    const git_oid* head_id = git_object_id(head_tree.get());
    // Compared in memory: writing the index's trees would add objects to the repository on a read.
    if (auto root = index_cache_tree_root(index)) return git_oid_equal(&*root, head_id) != 0;
    // Reached when the index gives no cached root tree; no delta between HEAD's tree and the index
    // then means they are equal.
    git_diff_options options;
    git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
    git_diff* diff = nullptr;
    if (git_diff_tree_to_index(&diff, repo, reinterpret_cast<git_tree*>(head_tree.get()), index, &options) <
        0) {
        git_error_clear();
        return false;
    }
    Diff owned{diff};
    return git_diff_num_deltas(owned.get()) == 0;
}

Result<WorkTreeScan> scan_work_tree(git_repository* repo) {
    auto index = repository_index(repo);
    if (!index) return fail(index.error());
    WorkTreeScan scan;
    scan.index_is_head = index_writes_head_tree(repo, index->get());
    git_diff_options options;
    git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
    // Without the recursing flags, a wholly untracked or ignored folder comes back as one entry
    // rather than file by file, which is why covers has to test parent folders.
    options.flags = GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_INCLUDE_IGNORED | GIT_DIFF_INCLUDE_TYPECHANGE;
    git_diff* raw = nullptr;
    if (int rc = git_diff_index_to_workdir(&raw, repo, index->get(), &options); rc < 0)
        return fail(take_git_error(rc).text());
    Diff diff{raw};
    for (std::size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
        const char* path = delta->new_file.path ? delta->new_file.path : delta->old_file.path;
        if (!path) continue;
        (delta->status == GIT_DELTA_IGNORED ? scan.ignored : scan.changed).emplace_back(path);
    }
    return scan;
}

Result<WorkTreeScan> scan_work_tree_at(const std::string& path) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    return scan_work_tree(repo->get());
}

// Both halves are needed: an edit that is staged and not touched since leaves changed empty and
// shows only in index_is_head. Ignored files do not count.
bool is_clean(const WorkTreeScan& scan) {
    return scan.index_is_head && scan.changed.empty();
}

ScanListing::ScanListing(const WorkTreeScan& scan) {
    for (const auto* list : {&scan.changed, &scan.ignored})
        for (const auto& path : *list) listed_.push_back(without_slash(path));
    std::sort(listed_.begin(), listed_.end());
}

// Inserts in place to keep the order that the binary search in covers relies on. The path is
// stored as given, so a folder has to come without its trailing "/".
void ScanListing::add(const std::string& path) {
    listed_.insert(std::upper_bound(listed_.begin(), listed_.end(), path), path);
}

// Tests each parent folder and then the path itself: "out/lib/a.o" looks for "out", "out/lib" and
// "out/lib/a.o". Only whole names match, so a listed "out" does not cover "output/x".
bool ScanListing::covers(const std::string& path) const {
    if (listed_.empty()) return false;
    for (std::size_t end = path.find('/');; end = path.find('/', end + 1)) {
        const std::string part = end == std::string::npos ? path : path.substr(0, end);
        if (std::binary_search(listed_.begin(), listed_.end(), part)) return true;
        if (end == std::string::npos) return false;
    }
}

}  // namespace morvik::git
