// One GET over HTTPS through libcurl, checked against the system's certificate store. Only
// https is spoken, also on redirects, so a page can never be fetched over a downgraded link.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace morvik::sshtrust {

struct HttpsGet {
    std::string url;
    std::string user_agent;
    std::chrono::milliseconds timeout;  // for the whole request, redirects included
    std::size_t max_bytes;              // of the answer's body
};

// The body as UTF-8 text. Errors: libcurl's text for a refused address or redirect, a failed
// connection or certificate check, a time-out or a status that is not a success;
// "the answer is larger than {max_bytes} bytes"; "the answer is not valid UTF-8 text".
Result<std::string> https_get(const HttpsGet& request);

// Tests only: trust the certificate authority in this PEM file (a loopback test server's) in
// place of the system's bundle; none puts the system's back.
void use_test_certificate_authority(std::optional<std::filesystem::path> pem_file);

}  // namespace morvik::sshtrust
