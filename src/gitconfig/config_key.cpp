// Splitting and comparing configuration keys as git reads them.
#include "gitconfig/config_key.hpp"

#include <algorithm>

#include "gitconfig/ascii_case.hpp"

namespace morvik::gitconfig {

namespace {

// The ranges are spelt out, so the answer doesn't depend on the process's locale, and bytes above
// 127 are simply not letters.
bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_key_char(char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '-';
}

bool is_section(std::string_view s) {
    // all_of is true for an empty text, so emptiness needs its own test. Unlike a name, a section
    // may begin with a digit or "-".
    return !s.empty() && std::ranges::all_of(s, is_key_char);
}

bool is_name(std::string_view s) {
    return !s.empty() && is_ascii_letter(s.front()) && std::ranges::all_of(s, is_key_char);
}

bool is_subsection(std::string_view s) {
    // A subsection is written between quotes on one header line, which a line feed would break.
    // The empty one, as in "a..b", is refused too.
    return !s.empty() && std::ranges::none_of(s, [](char c) { return c == '\0' || c == '\n' || c == '"'; });
}

}  // namespace

// The outer dots decide: "url.a.b.insteadOf" splits into url, "a.b" and insteadOf. The parts stay
// valid only as long as the text behind `key`.
std::optional<ConfigKeyParts> split_config_key(std::string_view key) {
    auto first = key.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    ConfigKeyParts parts{key.substr(0, first), std::nullopt, key.substr(first + 1)};
    auto last = key.rfind('.');
    // With a single dot, as in "core.pager", both searches find the same place and the subsection
    // stays none.
    if (last != first) {
        parts.subsection = key.substr(first + 1, last - first - 1);
        parts.name = key.substr(last + 1);
    }
    if (!is_section(parts.section) || !is_name(parts.name)) return std::nullopt;
    if (parts.subsection && !is_subsection(*parts.subsection)) return std::nullopt;
    return parts;
}

bool same_config_key(std::string_view a, std::string_view b) {
    auto x = split_config_key(a);
    auto y = split_config_key(b);
    if (!x || !y) return a == b;
    return equal_ignoring_ascii_case(x->section, y->section) && x->subsection == y->subsection &&
           equal_ignoring_ascii_case(x->name, y->name);
}

}  // namespace morvik::gitconfig
