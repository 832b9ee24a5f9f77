#include "asset_route.hpp"

namespace morvik::test_host {

std::optional<boost::beast::http::response<boost::beast::http::string_body>> serve_asset(
    const boost::beast::http::request<boost::beast::http::string_body>&) {
    return std::nullopt;
}

}  // namespace morvik::test_host
