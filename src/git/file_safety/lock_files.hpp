// The lock files an operation will take, checked before its first change: a lock file left by
// another program refuses the operation while it has changed nothing, as git does.
#pragma once

#include <git2.h>

#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

struct LockFiles {
    bool index = false;
    bool head = false;                   // HEAD itself
    std::vector<std::string> refs = {};  // full reference names
    bool packed_refs = false;            // every deletion of a reference rewrites packed-refs
    bool config = false;
};

// HEAD and the branch it names, which moving the current branch locks (git locks both; a
// detached HEAD is HEAD alone).
LockFiles& add_current_branch(git_repository* repo, LockFiles& locks);

// A reference deleted or renamed away: its own lock and packed-refs.
LockFiles& add_deleted_ref(LockFiles& locks, const std::string& refname);

// Nothing when none of the lock files is there. Error, for the first found in the order of the
// fields: "unable to create '{lock}': File exists: another git program may be running in this
// repository; when none is, remove that file and try again".
Status require_no_lock_files(git_repository* repo, const LockFiles& locks);

}  // namespace morvik::git
