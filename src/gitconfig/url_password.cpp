// Finding the password part of "scheme://user:password@host" inside any text.
#include "gitconfig/url_password.hpp"

#include <optional>

namespace morvik::gitconfig {

namespace {

struct Span {
    std::size_t begin;
    std::size_t end;
};

// Where a URL's authority ends: at the path, query or fragment, or where the word ends.
bool ends_authority(char c) {
    return c == '/' || c == '?' || c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\'' ||
           c == '"';
}

// The password of the URL whose authority starts at `from`, when it has one.
std::optional<Span> password_at(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && !ends_authority(text[end])) ++end;
    auto authority = text.substr(from, end - from);
    auto at = authority.rfind('@');
    if (at == std::string_view::npos) return std::nullopt;
    auto colon = authority.substr(0, at).find(':');
    if (colon == std::string_view::npos || colon + 1 == at) return std::nullopt;
    return Span{from + colon + 1, from + at};
}

// Each password in the text, in order; the callback sees its place.
template <class Visit>
void for_each_password(std::string_view text, Visit visit) {
    std::size_t from = 0;
    while ((from = text.find("://", from)) != std::string_view::npos) {
        from += 3;
        if (auto password = password_at(text, from)) visit(*password);
    }
}

}  // namespace

bool has_url_password(std::string_view text) {
    bool found = false;
    for_each_password(text, [&](Span) { found = true; });
    return found;
}

std::string hide_url_passwords(std::string_view text) {
    std::string out;
    std::size_t copied = 0;
    for_each_password(text, [&](Span password) {
        out.append(text.substr(copied, password.begin - copied));
        out.append("***");
        copied = password.end;
    });
    out.append(text.substr(copied));
    return out;
}

}  // namespace morvik::gitconfig
