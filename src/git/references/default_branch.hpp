// The branch a remote treats as its main line, as a remote-tracking name such as origin/main.
#pragma once

#include <git2.h>

#include <optional>
#include <string>

namespace morvik::git {

// The target of refs/remotes/{remote}/HEAD when it is a symbolic reference to a remote-tracking
// branch (not looked up itself); else {remote}/main, else {remote}/master when that
// remote-tracking branch exists; else none. Never fails: an unreadable reference counts as missing.
std::optional<std::string> default_branch_of(git_repository* repo, const std::string& remote);

}  // namespace morvik::git
