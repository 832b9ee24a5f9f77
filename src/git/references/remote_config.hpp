// A repository's remotes as its configuration lists them: their names, and the address each is
// fetched from. Read with a plain configuration iterator because libgit2 1.5.1's remote listing
// and remote lookup match keys with regular expressions whose match data it never frees, so every
// call leaked about 20 KB.
#pragma once

#include <git2.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

// The names of the remotes that have a "url" or a "pushurl", sorted and each once, as libgit2's
// remote listing answers them. Error: libgit2's text.
Result<std::vector<std::string>> remote_names(git_repository* repo);

struct UpstreamSetting {
    std::optional<std::string> remote;  // "branch.{name}.remote"
    std::optional<std::string> merge;   // "branch.{name}.merge"
};

struct UpstreamConfig {
    std::map<std::string, std::vector<std::string>> fetch;  // each remote of remote_names: its refspecs
    std::map<std::string, UpstreamSetting> branches;        // by branch name, the last values set
};

// What the upstreams of the branches are read from, in one walk over the configuration: the
// remotes' "fetch" refspecs in the configuration's order and the branches' "remote" and "merge".
// Error: libgit2's text.
Result<UpstreamConfig> upstream_config(git_repository* repo);

// Each remote's fetch address (its first "url") with the configuration's "url.{base}.insteadOf" rewrites
// applied (the longest matching prefix wins, as libgit2 and git do), in the order of remote_names; remotes
// without a "url" are left out. Error: libgit2's text.
Result<std::vector<std::string>> remote_fetch_urls(git_repository* repo);

// One remote as a network operation reaches it, read with the same plain walk: libgit2's remote
// lookup is left out for its leak.
struct ConfiguredRemote {
    std::string fetch_url;               // the first "url", rewritten by "url.{base}.insteadOf"
    std::vector<std::string> push_urls;  // every "pushurl", else every "url" (pushInsteadOf, else insteadOf)
    std::string push_url;                // the first of push_urls
    std::vector<std::string> refspecs;   // its "fetch" values, in the configuration's order
    std::optional<bool> prune;           // "remote.{name}.prune", else "fetch.prune"
    std::optional<std::string> tag_option;  // "remote.{name}.tagOpt": "--tags" or "--no-tags"
};

// The remote of that name, or none when it has no "url" (nor "pushurl"). A local address written
// relative ("../origin.git", as git remote add takes it) is made absolute against the repository's
// folder (the work tree, or the folder of a bare repository), as git reads it. Error: libgit2's text.
Result<std::optional<ConfiguredRemote>> configured_remote(git_repository* repo, const std::string& name);

// The address as a fetch from it reaches it: the configuration's "url.{base}.insteadOf" rewrites
// applied, as configured_remote applies them. Error: libgit2's text.
Result<std::string> rewritten_fetch_url(git_repository* repo, const std::string& url);

// A relative local address made absolute against `folder`; any other address unchanged. An
// address is local when it has no "://" and no ':' before its first '/' (scp-like "host:path"). One
// beginning with "~" is under a user's home, not relative: the network side reads it.
std::string absolute_local_address(const std::string& url, const std::string& folder);

}  // namespace morvik::git
