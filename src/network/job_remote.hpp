// A configured remote as a job's network operation reaches it: an anonymous libgit2 remote made
// from its address, carrying its configured refspecs, pruning and tag following. libgit2 1.5.1's
// remote lookup leaks the match data of its regular expressions on every call (about 340 KB a
// fetch), so the configuration is read with a plain walk instead.
#pragma once

#include <git2.h>

#include <expected>
#include <string>
#include <vector>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "network/source_view.hpp"

namespace morvik::network {

struct JobRemote {
    git::Remote handle;
    std::vector<std::string> refspecs;  // the configured fetch refspecs
    git_fetch_prune_t prune = GIT_FETCH_PRUNE_UNSPECIFIED;
    git_remote_autotag_option_t download_tags = GIT_REMOTE_DOWNLOAD_TAGS_UNSPECIFIED;
    // What the handle reaches in place of a repository on this machine that hides references.
    std::optional<SourceView> view{};
};

// The remote of that name, made for the direction (the push address for a push). A relative local
// address is read against the repository's folder, as git does; a fetch from a repository on this
// machine that hides references reaches its view (source_view.hpp). Errors: a remote without an address
// answers libgit2's own "remote '{name}' does not exist" (class Config, code NotFound); a failing
// configuration read or remote creation answers libgit2's error.
std::expected<JobRemote, git::GitError> open_job_remote(git_repository* repo, const std::string& name,
                                                        git_direction direction);

// One handle for each address git pushes the remote to (every "pushurl", else every "url"), in
// the configuration's order. Errors as open_job_remote's.
std::expected<std::vector<git::Remote>, git::GitError> open_push_remotes(git_repository* repo,
                                                                         const std::string& name);

// A new clone's "origin", written to its configuration as git clone writes it (the address as
// given, git's default refspec), reaching the address the configuration's rewrites make of it
// (for one on this machine, the folder it names; for a bundle file, its view, with the bundle's
// objects taken into the repository).
// Errors: libgit2's.
std::expected<JobRemote, git::GitError> make_clone_origin(git_repository* repo, const std::string& url);

// What a clone's origin is made of: the address as the user wrote it (libgit2 was handed the
// folder it names), and, once the origin is made, the view it reaches (a bundle's), kept here
// until the clone has ended.
struct CloneOrigin {
    std::string url;
    std::optional<SourceView> view{};
};

// make_clone_origin as libgit2's clone options take it (`remote_cb`), in place of libgit2's own
// remote creation, whose regular expressions leak their match data. A payload, when given, is a
// CloneOrigin; without one the address is libgit2's, and a bundle cannot be cloned.
int create_clone_origin(git_remote** out, git_repository* repo, const char* name, const char* url,
                        void* payload);

// Whether the address names a bundle file, which a clone reaches through its view and never by
// copying a repository's objects.
bool is_bundle_address(const std::string& url);

// Fetches the remote's configured refspecs (libgit2's default when none) with the options, which
// get the remote's pruning and tag following when they leave them open; the reflog names the remote
// as git's does ("fetch {name}"). A shallow repository on this machine is not fetched from: the
// error "{address} is a shallow repository: its history stops short, so it can't be fetched whole".
int fetch_job_remote(JobRemote& remote, const std::string& name, git_fetch_options& options);

}  // namespace morvik::network
