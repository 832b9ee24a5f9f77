// Tag following for a fetch from a repository on this machine. libgit2's local transport copies
// every object the source has, so its rule (a tag comes when its object came) takes tags that are
// on no fetched branch; git, and libgit2 over the network, take none of those.
#pragma once

#include <git2.h>

#include <string>

namespace morvik::network {

// After a fetch made without tags: creates refs/tags/{name} for each tag the remote advertised
// that is missing here, whose object is here and whose commit is in the history of a branch or a
// remote-tracking branch here (for a tag of a tree or a blob: whose object is in that history's
// trees), as git follows tags. Answers 0, or libgit2's failing code with its
// error set.
int follow_local_tags(git_repository* repo, git_remote* fetched, const std::string& reflog);

}  // namespace morvik::network
