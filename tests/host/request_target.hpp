// The parts of a request target the host looks at: the path and the token query parameter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvik::test_host {

struct RequestTarget {
    std::string path;                  // percent-decoded
    std::optional<std::string> token;  // the query's `token=`, percent-decoded
};

RequestTarget parse_request_target(std::string_view target);

}  // namespace morvik::test_host
