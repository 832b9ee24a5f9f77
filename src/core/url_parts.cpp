// Reading an address's scheme and host, and undoing its percent escapes.
#include "core/url_parts.hpp"

#include <algorithm>
#include <cctype>

namespace morvik {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

std::string url_scheme(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    const auto scheme = address.substr(0, colon);
    const bool well_formed = std::isalpha(static_cast<unsigned char>(scheme[0])) &&
                             std::ranges::all_of(scheme, [](unsigned char c) {
                                 return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                             });
    return well_formed ? lower(scheme) : std::string{};
}

std::string url_host(std::string_view address) {
    const auto start = address.find("://");
    if (start == std::string_view::npos || url_scheme(address).empty()) return {};
    auto authority = address.substr(start + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.starts_with('[')) return lower(authority.substr(0, authority.find(']') + 1));
    return lower(authority.substr(0, authority.find(':')));
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace morvik
