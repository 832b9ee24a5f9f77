// Where the host serves the front end's files, so that a browser can run the real front end
// against it.
#pragma once

#include <boost/beast/http.hpp>
#include <optional>

namespace morvik::test_host {

// The asset for a GET request's path, with its content security policy, or none.
// TODO(#11): serve the embedded asset table once it exists.
std::optional<boost::beast::http::response<boost::beast::http::string_body>> serve_asset(
    const boost::beast::http::request<boost::beast::http::string_body>& request);

}  // namespace morvik::test_host
