// Reading a host's published SSH keys: OpenSSH key lines, or the JSON metadata document of the
// built-in code host, whose member ssh_keys lists "{type} {key}" texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace morvik::sshtrust {

// One published key: its type word and its Base64 key text, exactly as the list writes them.
struct PublishedKeyEntry {
    std::string kind;
    std::string key;
    friend bool operator==(const PublishedKeyEntry&, const PublishedKeyEntry&) = default;
};

// "ssh-…" of at least 4 characters, "ecdsa-sha2-…" of at least 11, or "sk-…" of at least 3.
bool is_key_type_word(std::string_view word);

// The entries of the lines that start with a key type, or whose host list names the host (a
// plain name, or "[name]" with or without a port after it). Never fails: other lines are
// left out, as are comments and empty lines.
std::vector<PublishedKeyEntry> read_key_lines(std::string_view text, std::string_view host);

// The entries of the metadata document's ssh_keys. Error: "GitHub's list is unreadable ({})"
// with the JSON reader's message.
Result<std::vector<PublishedKeyEntry>> read_meta_keys(std::string_view text);

}  // namespace morvik::sshtrust
