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
// The port the same URL reaches: the one written in an ssh:// URL, else 22.
std::optional<int> ssh_port_of_remote_url(std::string_view url);

// The name the known hosts keep a host under, as OpenSSH's known_hosts does: the host itself on
// port 22 (so entries stored without a port keep meaning port 22), else "[host]:port". Two servers
// on two ports of one host are two hosts.
std::string known_host_name(std::string_view host, int port);
// known_host_name of the URL's SSH host and port.
std::optional<std::string> known_host_of_remote_url(std::string_view url);

struct RepositoryName {
    std::string path;
    std::string name;
};

// For each known host name, the names of the repositories with a remote that reaches it over SSH, in the
// given order, each name once. Repositories that cannot be opened, and remotes that cannot be
// read or have no UTF-8 URL, are passed over.
std::map<std::string, std::vector<std::string>> hosts_used_by(
    const std::vector<RepositoryName>& repositories);

}  // namespace morvik::sshtrust
