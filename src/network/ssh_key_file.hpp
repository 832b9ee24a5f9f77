// Whether an SSH private key file needs its passphrase before it can be read.
#pragma once

#include <filesystem>
#include <string_view>

namespace morvik::network {

// libgit2 1.5.1 never asks again once libssh2 failed to read a key, so an encrypted key must get
// its passphrase on the first offer. True for an OpenSSH-format key with a cipher, a PEM key
// marked "Proc-Type: 4,ENCRYPTED" and a PKCS #8 "ENCRYPTED PRIVATE KEY"; false for anything
// else, an unreadable file included (libssh2 then reports it).
bool is_encrypted_key_file(const std::filesystem::path& path);

// The same test on the file's text.
bool is_encrypted_key_text(std::string_view text);

}  // namespace morvik::network
