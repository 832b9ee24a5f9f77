// A remote on this machine: its address read as git reads a local one, the repository it names,
// and whether that repository's history is cut short. Every local step of a clone, fetch, push or
// deletion finds its repository here, so that each spelling git takes reaches the same folder.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string>

#include "git/base/handles.hpp"

namespace morvik::network {

// The path a local address names, as git reads it: a plain path (no ":" before its first "/"), or
// a "file://" URL with its %-escapes decoded, whose host git passes over ("file://localhost/x",
// "file:///x" and "file://other/x" all name /x). None for any other address.
std::optional<std::filesystem::path> local_address_path(const std::string& url);

// A local address beginning with "~/" (or only "~") read under the user's own home, one beginning
// with "~name/" under that user's home, as git's sending and receiving sides read the path they
// are given on this machine (git clone does not); any other address, or one naming no known user,
// unchanged.
std::string with_home_expanded(const std::string& url);

struct LocalRepository {
    std::filesystem::path folder;  // where the repository was found, for libgit2 to reach
    git::Repository repo;
};

// The repository a local address names, looked for as git looks: the path followed by "/.git",
// the path itself, then with ".git/.git" and ".git" after it; a ".git" file (a linked worktree, a
// submodule) leads to its repository, and links are followed. None when no repository is there.
std::optional<LocalRepository> open_local_repository(const std::string& url);

// What libgit2 is given to reach the address: the folder of the repository a local address names
// (libgit2 reads neither other hosts nor git's suffixes), else the address unchanged.
std::string reached_address(const std::string& url);

// Whether the repository's history is cut short. Read in its common folder: libgit2 looks in a
// linked worktree's own folder, where git never writes the list.
bool is_shallow_repository(git_repository* repo);

// Whether the URL names a repository on this machine with a shallow history, which libgit2 can
// neither clone nor fetch from whole: what it copies would lack the commits the source lacks.
bool is_shallow_local_source(const std::string& url);

}  // namespace morvik::network
