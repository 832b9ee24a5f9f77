/*
 * Looks up the target of a GET request in the program's own asset table and wraps the result in a
 * 200 response. Another method or a failed lookup gives no response, which leaves the answer to
 * the caller.
 */
#include "asset_route.hpp"

#include "shell/app_context.hpp"
#include "shell/asset_serving.hpp"

namespace morvik::test_host {

namespace http = boost::beast::http;

std::optional<http::response<http::string_body>> serve_asset(
    const http::request<http::string_body>& request) {
    if (request.method() != http::verb::get) return std::nullopt;
    // Built on the first GET and shared by later ones; C++ makes this initialisation thread-safe.
    static const shell::AppContext context = shell::generate_context();
    const std::string_view target = request.target();
    // "/app.js?v=2" is looked up as "/app.js"; with neither mark, npos keeps the whole target.
    auto served = shell::serve_asset(*context.assets, context.config.app.security.csp,
                                     target.substr(0, target.find_first_of("?#")));
    if (!served) return std::nullopt;
    http::response<http::string_body> response{http::status::ok, request.version()};
    response.set(http::field::content_type, served->content_type);
    if (served->content_security_policy)
        response.set("Content-Security-Policy", *served->content_security_policy);
    response.set(http::field::cache_control, "no-store");
    response.body() = std::move(served->bytes);
    // Sets Content-Length from the body, so it has to follow the assignment of the body.
    response.prepare_payload();
    return response;
}

}  // namespace morvik::test_host
