// The SSH host a remote URL reaches, for grouping repositories under the hosts they connect to.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvik::sshtrust {

// The host of "ssh://", "git+ssh://" and "ssh+git://" URLs and of the scp-like form
// [user@]host:path (the first ':' has more than one character before it, no '/' or '\' before
// it, and no "//" after it), without user, port and surrounding brackets. HTTP(S) and file
// URLs, local paths and anything else give none.
std::optional<std::string> ssh_host_of_remote_url(std::string_view url);

struct RepositoryName {
    std::string path;
    std::string name;
};

// For each host, the names of the repositories with a remote that reaches it over SSH, in the
// given order, each name once. Repositories that cannot be opened, and remotes that cannot be
// read or have no UTF-8 URL, are passed over.
std::map<std::string, std::vector<std::string>> hosts_used_by(
    const std::vector<RepositoryName>& repositories);

}  // namespace morvik::sshtrust
