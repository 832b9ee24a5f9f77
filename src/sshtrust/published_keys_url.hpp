// Where a host's published SSH keys are read: the address the user set for the host, else the
// built-in address of GitHub's metadata document for GitHub's two SSH host names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sshtrust/known_hosts.hpp"

namespace morvik::sshtrust {

struct BuiltinPublishedKeys {
    std::vector<std::string> hosts;  // compared exactly, byte for byte
    std::string address;             // read as the metadata document
};

// GitHub's two SSH host names (the second also as port 443 names it) and its meta API, unless a
// test replaced them.
BuiltinPublishedKeys builtin_published_keys();

// Tests only: the built-in code host is never contacted from a test.
void replace_builtin_published_keys(BuiltinPublishedKeys table);

std::optional<std::string> published_keys_url(const KnownHosts& store, const std::string& host);

}  // namespace morvik::sshtrust
