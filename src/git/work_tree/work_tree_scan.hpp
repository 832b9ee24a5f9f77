// One stat pass over the work tree against the index: what is listed there, and whether the index
// is HEAD's tree. A clean folder, or one without links in a checkout's way, tells itself here, so
// the keeping of work and the search for links skip their scans of every path.
#pragma once

#include <git2.h>

#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

struct WorkTreeScan {
    bool index_is_head = false;        // the index writes HEAD's tree (false without commits)
    std::vector<std::string> changed;  // tracked paths that differ, untracked entries
    std::vector<std::string> ignored;  // ignored entries; a folder once, ending in "/"
};

// Whether the index, as read from its file, writes HEAD's tree, found without writing a tree:
// through the file's cache-tree when it is whole (after a reset, a checkout, a commit), else a
// diff of HEAD's tree to the index; false without commits or with conflicts.
bool index_writes_head_tree(git_repository* repo, git_index* index);

// Error: libgit2's text.
Result<WorkTreeScan> scan_work_tree(git_repository* repo);

// The same for the repository at `path`, for a caller that hands one pass to several steps
// (keeping the work, then the hard reset). Errors: the open texts, libgit2's text.
Result<WorkTreeScan> scan_work_tree_at(const std::string& path);

// Nothing to keep: the index is HEAD's tree and no path differs or is untracked.
bool is_clean(const WorkTreeScan& scan);

// Whether `path` is a listed entry or lies inside one (changed or ignored): elsewhere the work
// tree holds what the index holds, a link nowhere but where the index has one.
class ScanListing {
public:
    explicit ScanListing(const WorkTreeScan& scan);
    bool covers(const std::string& path) const;
    void add(const std::string& path);
    bool is_empty() const { return listed_.empty(); }
    const std::vector<std::string>& entries() const { return listed_; }

private:
    std::vector<std::string> listed_;  // sorted, without the folders' "/"
};

}  // namespace morvik::git
