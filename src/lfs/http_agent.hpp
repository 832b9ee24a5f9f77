// The HTTP client of the LFS client: one libcurl handle per agent, so connections are reused;
// http and https only, redirects included; headers meant for one host never follow a redirect to
// another; no time-out but the connect time-out.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace morvik::lfs {

struct HttpHeader {
    std::string name;
    std::string value;
};
using HttpHeaders = std::vector<HttpHeader>;

// Takes the next piece of a successful answer's body; false stops the transfer.
using BodySink = std::function<bool(std::string_view)>;

struct HttpRequest {
    std::string method = "GET";  // "GET", "POST" or "PUT"
    std::string url;
    HttpHeaders headers;          // sent only to the host of url (sign-in and action headers)
    HttpHeaders content_headers;  // sent wherever the request goes (Accept, Content-Type)
    std::string body;             // POST
    int upload_fd = -1;           // PUT: the file streamed as the body, from its start
    std::uint64_t upload_size = 0;
    BodySink sink;  // a successful body goes here instead of into the answer
};

struct HttpAnswer {
    long status = 0;
    std::string body;  // for a sink request, only an unsuccessful answer's first 65,537 bytes
    std::optional<std::chrono::seconds> retry_after;  // a 429 or 503 answer's "Retry-After"
};

bool is_success(long status);

class HttpAgent {
public:
    HttpAgent();
    ~HttpAgent();
    HttpAgent(const HttpAgent&) = delete;
    HttpAgent& operator=(const HttpAgent&) = delete;

    // Any status is an answer; the error is the transport fault's description. A server that is
    // busy (429 or 503) and says when to come back within a minute is asked once more after that
    // wait, as git-lfs does; a longer wait is not taken and the answer stands.
    Result<HttpAnswer> send(const HttpRequest& request);

private:
    Result<HttpAnswer> send_once(const HttpRequest& request);
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

}  // namespace morvik::lfs
