// Deleting one branch or tag on a remote by pushing an empty source to it.
#pragma once

#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "network/remote_access.hpp"

namespace morvik::network {

// kind is exactly "branch" or "tag". A deleted branch's remote-tracking branch goes too; a
// deleted tag stays here. Removing the remote-tracking branch comes after the remote took the
// deletion, so its failure is a note, never the deletion's failure. Errors: those of
// open_repo_at, "can't delete a {kind} on a remote", "no remote named {remote}", "delete failed:
// {message}", "{remote} refused to delete {kind} {name}: {status}."
Result<equiv::Outcome> delete_on_remote(const std::string& path, const std::string& remote,
                                        const std::string& kind, const std::string& name,
                                        RemoteAccess& access);

}  // namespace morvik::network
