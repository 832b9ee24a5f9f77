// Where a remote keeps its Git LFS objects: the API base URL (with the SSH sign-in target when the
// remote is reached over SSH), or a repository folder on this machine.
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/result.hpp"

namespace morvik::lfs {

struct SshTarget {
    std::string user;  // "git" when the address names none
    std::string host;  // without IPv6 brackets
    std::string path;  // without leading and trailing "/"
    std::uint16_t port = 22;
    bool operator==(const SshTarget&) const = default;
};

struct RemoteEndpoint {
    std::string url;  // the base of the batch and locks calls
    std::optional<SshTarget> ssh;
    bool operator==(const RemoteEndpoint&) const = default;
};

struct LocalEndpoint {
    std::filesystem::path folder;  // the repository's ".git" folder, or the bare repository
    bool operator==(const LocalEndpoint&) const = default;
};

using LfsEndpoint = std::variant<RemoteEndpoint, LocalEndpoint>;

// The endpoint an address stands for, or none when it is not usable. Only "file://" addresses and
// absolute paths of existing folders are local: "git://" and other schemes have no LFS store here.
std::optional<LfsEndpoint> endpoint_from_remote_url(std::string_view text);

// The key from the repository's configuration, else from the working ".lfsconfig"; none when it
// is missing or blank (a blank value in the configuration ends the search).
std::optional<std::string> lfs_config_value(git_repository* repo, const char* key);

// "remote.{remote}.lfsurl", else "lfs.url", else the remote's push URL or URL. Errors: "can't use
// the LFS address {value}", "no remote named {name}", "{name} has no URL", "can't tell where
// {name}'s Git LFS files are kept from its URL {url}".
Result<LfsEndpoint> lfs_endpoint(git_repository* repo, const std::string& remote);

}  // namespace morvik::lfs
