// A fetch that brings everything from a repository on this machine, done as git clones a local path.
#pragma once

#include <git2.h>

#include <string>

namespace morvik::network {

// When `repo` holds no objects yet and `url` names a repository on this machine (a folder or a
// file:// URL) on the same file system, hard-links the source's pack files into `repo`, as a
// clone of a local path does; libgit2's fetch then finds every object it wants and packs
// nothing, where it would otherwise pack the whole history anew. A source with alternates or a
// shallow history, loose objects of our own, or a link that fails (the links made are taken back)
// leave the fetch to libgit2 as it is. Answers whether packs were linked.
bool link_local_packs(git_repository* repo, const std::string& url);

}  // namespace morvik::network
