/*
 * Splits a request target at its first question mark, then walks the query pair by pair for the
 * token.
 */
#include "request_target.hpp"

#include "core/url_parts.hpp"

namespace morvik::test_host {

RequestTarget parse_request_target(std::string_view target) {
    RequestTarget parsed;
    auto question = target.find('?');
    parsed.path = percent_decode(target.substr(0, question));
    if (question == std::string_view::npos) return parsed;
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        // Pairs are cut before decoding, so an encoded ampersand stays inside the token. With
        // token=a&token=b, b wins.
        if (pair.starts_with("token=")) parsed.token = percent_decode(pair.substr(6));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return parsed;
}

}  // namespace morvik::test_host
