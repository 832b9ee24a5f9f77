// The keys a repository folder is claimed and bounded under: what the folder is, however the
// caller spells it or reaches it (a link, a bind mount).
#pragma once

#include <string>
#include <vector>

namespace morvik::jobs {

struct ClaimKeys {
    // The folder's git folder by device and inode: two spellings, a link or a bind mount of one
    // folder give one key, and each linked worktree has its own.
    std::string folder;
    // The same of its common git folder, which a repository's linked worktrees share.
    std::string repository;
};

// A folder without a git folder that can be found (none, or a `.git` file that cannot be read) is
// keyed by itself; one that does not exist (yet) by its text made absolute with links resolved as
// far as they exist, "." and ".." folded and trailing separators dropped.
ClaimKeys claim_keys(const std::string& path);

// The keys a folder had before a repository was made in it: its path's text as above, and the
// folder's own device and inode when it exists. A clone claims its destination by one of them and
// holds it while the folder, and then its git folder, get keys of their own.
std::vector<std::string> keys_before_a_repository(const std::string& path);

}  // namespace morvik::jobs
