// known_hosts.json: the store as it is kept in the data folder. Reading accepts the older shape,
// in which a host's value is the fingerprint of its one trusted key.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.hpp"
#include "sshtrust/known_hosts.hpp"

namespace morvik::sshtrust {

// The JSON reader's error text when the text is not a store (its cause names line and column).
Result<KnownHosts> parse_known_hosts_file(std::string_view text);

// A missing file gives the empty store (confirm_over_https on). Errors: the system's text for a
// file that cannot be read; "{path} is corrupt: {cause}" for one that does not parse.
Result<KnownHosts> load_known_hosts(const std::filesystem::path& path);

// The file's text: pretty JSON, "version" 2 first; pending events are never stored.
std::string known_hosts_file_text(const KnownHosts& store);

// Writes the file with write_atomic, then, when the path has a folder, the SSH known-hosts file
// of that data folder. Errors: write_atomic's text (and then nothing more is written), or the
// SSH known-hosts file's.
Status save_known_hosts(const KnownHosts& store, const std::filesystem::path& path);

}  // namespace morvik::sshtrust
