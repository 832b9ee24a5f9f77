// Reading an SSH private key file's header to tell whether it is encrypted.
#include "network/ssh_key_file.hpp"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "core/base64.hpp"

namespace morvik::network {
namespace {

constexpr std::string_view openssh_begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view openssh_end = "-----END OPENSSH PRIVATE KEY-----";
constexpr std::string_view openssh_magic{"openssh-key-v1\0", 15};
// Key files are a few kilobytes; more is not a key.
constexpr std::size_t max_key_file = 1 << 20;

std::string base64_body(std::string_view text) {
    auto begin = text.find(openssh_begin);
    auto end = text.find(openssh_end);
    if (begin == std::string_view::npos || end == std::string_view::npos || end < begin) return {};
    std::string body;
    for (char c : text.substr(begin + openssh_begin.size(), end - begin - openssh_begin.size()))
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') body += c;
    return body;
}

// The OpenSSH format: the magic, then the cipher's name as a 32-bit length and its bytes.
bool openssh_key_has_cipher(std::string_view text) {
    auto blob = decode_base64(base64_body(text));
    if (!blob || blob->size() < openssh_magic.size() + 4) return false;
    if (!std::equal(openssh_magic.begin(), openssh_magic.end(), blob->begin())) return false;
    std::size_t at = openssh_magic.size();
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = (length << 8) | (*blob)[at + i];
    at += 4;
    if (blob->size() - at < length) return false;
    std::string cipher(blob->begin() + static_cast<std::ptrdiff_t>(at),
                       blob->begin() + static_cast<std::ptrdiff_t>(at + length));
    return cipher != "none";
}

}  // namespace

bool is_encrypted_key_text(std::string_view text) {
    if (text.find(openssh_begin) != std::string_view::npos) return openssh_key_has_cipher(text);
    return text.find("Proc-Type: 4,ENCRYPTED") != std::string_view::npos ||
           text.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string_view::npos;
}

bool is_encrypted_key_file(const std::filesystem::path& path) {
    std::ifstream file{path, std::ios::binary};
    if (!file) return false;
    std::string text;
    text.resize(max_key_file);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return is_encrypted_key_text(text);
}

}  // namespace morvik::network
