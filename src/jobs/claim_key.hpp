// The keys a repository folder is claimed and bounded under: what the folder is, however the
// caller spells it or reaches it (a link, a bind mount).
#pragma once

#include <string>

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

// The key of the path's text as above, whether or not the folder exists: a clone claims the
// destination it is yet to make by it, and holds it while the folder there gets keys of its own.
std::string path_claim_key(const std::string& path);

}  // namespace morvik::jobs
