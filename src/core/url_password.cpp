// Finding the password part of "scheme://user:password@host" inside any text, the URL written out
// or percent-encoded (an address quoted inside another address's query).
#include "core/url_password.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

namespace morvik {

namespace {

struct Span {
    std::size_t begin;
    std::size_t end;
};

// How the URL's own separators are written: plainly, or each as a percent escape.
struct Spelling {
    std::string_view after_scheme;  // "://"
    std::string_view colon;         // between the user and the password
    std::string_view at;            // before the host
    std::string_view slash;         // where the path starts
};
constexpr Spelling plain{"://", ":", "@", "/"};
constexpr Spelling encoded{"%3a%2f%2f", "%3a", "%40", "%2f"};

bool starts_with_at(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    return std::equal(word.begin(), word.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char w, char t) { return w == std::tolower(static_cast<unsigned char>(t)); });
}

std::size_t find_from(std::string_view text, std::string_view word, std::size_t from) {
    for (; from < text.size(); ++from)
        if (starts_with_at(text, from, word)) return from;
    return std::string_view::npos;
}

// Where a URL's authority ends: at the path, query or fragment, or where the word ends.
bool ends_authority(std::string_view text, std::size_t at, const Spelling& spelling) {
    const char c = text[at];
    return c == '/' || c == '?' || c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\'' ||
           c == '"' || (c == '&' && &spelling == &encoded) || starts_with_at(text, at, spelling.slash);
}

// The password of the URL whose authority starts at `from`, when it has one: between the first
// colon and the last at-sign of the authority.
std::optional<Span> password_at(std::string_view text, std::size_t from, const Spelling& spelling) {
    std::size_t end = from;
    while (end < text.size() && !ends_authority(text, end, spelling)) ++end;
    const std::string_view authority = text.substr(0, end);
    std::optional<std::size_t> at;
    for (std::size_t i = from; i < end; ++i)
        if (starts_with_at(authority, i, spelling.at)) at = i;
    if (!at) return std::nullopt;
    const std::size_t colon = find_from(text.substr(0, *at), spelling.colon, from);
    if (colon == std::string_view::npos) return std::nullopt;
    const std::size_t begin = colon + spelling.colon.size();
    if (begin == *at) return std::nullopt;
    return Span{begin, *at};
}

// Each password in the text, in order of place.
std::vector<Span> passwords_in(std::string_view text) {
    std::vector<Span> found;
    for (const Spelling* spelling : std::array{&plain, &encoded}) {
        std::size_t from = 0;
        while ((from = find_from(text, spelling->after_scheme, from)) != std::string_view::npos) {
            from += spelling->after_scheme.size();
            if (auto password = password_at(text, from, *spelling)) found.push_back(*password);
        }
    }
    std::ranges::sort(found, {}, &Span::begin);
    return found;
}

}  // namespace

bool has_url_password(std::string_view text) {
    return !passwords_in(text).empty();
}

std::string hide_url_passwords(std::string_view text) {
    std::string out;
    std::size_t copied = 0;
    for (const Span& password : passwords_in(text)) {
        if (password.begin < copied) continue;
        out.append(text.substr(copied, password.begin - copied));
        out.append("***");
        copied = password.end;
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace morvik
