// Writing the SSH known-hosts file from the store.
#include "sshtrust/ssh_known_hosts_file.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/base64.hpp"
#include "core/write_atomic.hpp"

namespace morvik::sshtrust {
namespace {

constexpr std::string_view first_line =
    "# Written by Morvik from its own known_hosts.json, to order key types; never edited by hand.\n";

// The key types libssh2 1.10 reads from a known-hosts file, in libgit2's order of preference.
constexpr std::array<std::string_view, 6> readable_kinds = {
    "ssh-ed25519", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp521", "ssh-rsa", "ssh-dss"};

std::size_t kind_rank(std::string_view kind) {
    return std::find(readable_kinds.begin(), readable_kinds.end(), kind) - readable_kinds.begin();
}

// The code point at text[i] and its length in bytes; length 0 for a byte that does not start a
// well-formed sequence.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char lead = byte(i);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return {0, 0};
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
        point = (point << 6) | (byte(i + k) & 0x3F);
    }
    return {point, length};
}

bool is_space_or_control(char32_t c) {
    if (c <= 0x20 || (c >= 0x7F && c <= 0xA0)) return true;
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// A name libssh2 reads back as this one plain host name: a comma would split it, and a leading
// '|' (hashed name), '#' (comment) or '!' (negation) would change what the line means.
bool is_writable_host_name(std::string_view name) {
    if (name.empty() || name.front() == '|' || name.front() == '#' || name.front() == '!') return false;
    for (std::size_t i = 0; i < name.size();) {
        auto [point, length] = code_point_at(name, i);
        if (length == 0 || point == ',' || is_space_or_control(point)) return false;
        i += length;
    }
    return true;
}

// A key text libssh2 reads: a kind it knows, canonical Base64, and a blob that names that kind.
bool is_writable_key(std::string_view kind, std::string_view key) {
    if (kind_rank(kind) == readable_kinds.size()) return false;
    auto blob = decode_base64(key);
    if (!blob || blob->size() < 4 + kind.size()) return false;
    std::uint32_t length = (std::uint32_t{(*blob)[0]} << 24) | (std::uint32_t{(*blob)[1]} << 16) |
                           (std::uint32_t{(*blob)[2]} << 8) | std::uint32_t{(*blob)[3]};
    return length == kind.size() && std::equal(kind.begin(), kind.end(), blob->begin() + 4);
}

void append_host_lines(std::string& text, const std::string& name, const Host& host) {
    if (!is_writable_host_name(name)) return;
    std::vector<const Key*> keys;
    for (const Key& k : host.keys)
        if (k.kind && k.key && is_writable_key(*k.kind, *k.key)) keys.push_back(&k);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key* a, const Key* b) { return kind_rank(*a->kind) < kind_rank(*b->kind); });
    for (const Key* k : keys) text += name + " " + *k->kind + " " + *k->key + "\n";
}

}  // namespace

std::string known_hosts_text(const KnownHosts& store) {
    std::string text{first_line};
    for (const auto& [name, host] : store.hosts) append_host_lines(text, name, host);
    return text;
}

Status write_ssh_known_hosts(const std::filesystem::path& data_folder, const KnownHosts& store) {
    // libgit2's home folder; the set-up step makes .ssh in it, this never does.
    const auto ssh_folder = data_folder / "git" / "home" / ".ssh";
    std::error_code ignored;
    if (!std::filesystem::is_directory(ssh_folder, ignored)) return {};
    return write_atomic(ssh_folder / "known_hosts", known_hosts_text(store));
}

}  // namespace morvik::sshtrust
