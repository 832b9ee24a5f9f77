// The SSH known-hosts file libgit2 reads (git/home/.ssh/known_hosts in the data folder),
// generated from the store so that libgit2 negotiates a key type the store already trusts.
// Never read by the program; rewritten whole on every save.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.hpp"
#include "sshtrust/known_hosts.hpp"

namespace morvik::sshtrust {

// The first line, then one "{host} {kind} {key}" line per trusted key that has a kind and a key
// text. Hosts in the store's order; a host's lines ranked ed25519, then ECDSA, then RSA, then
// the rest, each rank in list order: libgit2 1.5.1 asks the server only for the key type of the
// host's first line. Lines libssh2 could not read are left out, since one such line makes
// libgit2 refuse every SSH connection: host names with white space, control characters, a
// comma or a leading '|', '#' or '!', and kinds or key texts libssh2 does not know.
std::string known_hosts_text(const KnownHosts& store);

// Writes known_hosts_text to .ssh/known_hosts under libgit2's home folder in the data folder.
// When that .ssh folder does not exist nothing is written and the answer is success. Errors:
// write_atomic's texts.
Status write_ssh_known_hosts(const std::filesystem::path& data_folder, const KnownHosts& store);

}  // namespace morvik::sshtrust
