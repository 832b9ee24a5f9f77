// Parsing a join string; the fingerprint is checked before the address, so a paste that lost its
// address still says what is wrong with the digits first.
#include "wire/join_string.hpp"

#include <algorithm>

#include "core/unicode_text.hpp"

namespace morvik::wire {
namespace {

// Turns a pasted join string into a WebSocket URL and a fingerprint in one fixed spelling.
// parse_join_string trims the text, then cuts one view down from the left: scheme prefix, address
// up to "#", digest prefix, digits. The first part that does not fit ends the parse with its own
// message, so the order of the tests decides which fault the user sees.
constexpr std::string_view tls_prefix = "zhq://";
constexpr std::string_view plain_prefix = "zhq+ws://";
constexpr std::string_view digest_prefix = "sha256:";

bool has_white_space(std::string_view text) {
    // Steps by whole code points, so a white space character of several bytes is recognised too.
    for (std::size_t at = 0; at < text.size();) {
        CodePoint c = code_point_at(text, at);
        if (is_white_space(c.value)) return true;
        at += c.length;
    }
    return false;
}

// ASCII digits only, whatever the process's locale says a digit is.
bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_hex_digest(std::string_view digits) {
    return digits.size() == 64 && std::all_of(digits.begin(), digits.end(), is_hex_digit);
}

// Fingerprints are compared as texts and server_fingerprint writes lower case, so "AB" has to
// become "ab".
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

Result<JoinTarget> parse_join_string(std::string_view text) {
    const std::string trimmed = trim(text);
    // This view and those cut from it point into trimmed, which must outlive them; the result
    // copies them into its own strings.
    std::string_view rest = trimmed;
    std::string_view scheme;
    if (rest.starts_with(tls_prefix)) {
        scheme = "wss";
        rest.remove_prefix(tls_prefix.size());
    } else if (rest.starts_with(plain_prefix)) {
        scheme = "ws";
        rest.remove_prefix(plain_prefix.size());
    } else {
        return fail("not a join string: it starts with zhq://");
    }
    // The first "#" splits the text; a second one falls among the digits and fails the hex test.
    const std::size_t hash = rest.find('#');
    if (hash == std::string_view::npos) return fail("the join string has no fingerprint (#sha256:…)");
    const std::string_view address = rest.substr(0, hash);
    std::string_view fingerprint = rest.substr(hash + 1);
    if (!fingerprint.starts_with(digest_prefix)) return fail("the fingerprint should start with sha256:");
    fingerprint.remove_prefix(digest_prefix.size());
    if (!is_hex_digest(fingerprint)) return fail("the fingerprint should be 64 hex digits");
    if (address.empty() || has_white_space(address)) return fail("the join string has no address");
    return JoinTarget{std::string(scheme) + "://" + std::string(address),
                      std::string(digest_prefix) + ascii_lower(fingerprint)};
}

}  // namespace morvik::wire
