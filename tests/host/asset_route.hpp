// Where the host serves the front end's files, so that a browser can run the real front end
// against it: the program's own asset table, with the same fallbacks and policy as the window.
#pragma once

#include <boost/beast/http.hpp>
#include <optional>

namespace morvik::test_host {

// The asset for a GET request's path, with its content security policy for a page, or none for
// another method. Every path without a file of its own serves the start page.
std::optional<boost::beast::http::response<boost::beast::http::string_body>> serve_asset(
    const boost::beast::http::request<boost::beast::http::string_body>& request);

}  // namespace morvik::test_host
