// Fetching and reading a host's published keys.
#include "sshtrust/fetch_published_keys.hpp"

#include "sshtrust/https_get.hpp"
#include "sshtrust/published_keys_url.hpp"

namespace morvik::sshtrust {

Result<std::vector<PublishedKeyEntry>> fetch_published_keys(const std::string& address,
                                                            const std::string& host) {
    // A list read over a downgraded link could make the trust check accept a forged key.
    if (!address.starts_with("https://")) return fail("only an https:// address is used");
    auto body = https_get({.url = address,
                           .user_agent = "morvik/0.2.0 (host keys)",
                           .timeout = std::chrono::seconds(10),
                           .max_bytes = 10 * 1024 * 1024});
    if (!body) return fail(body.error());
    if (address == builtin_published_keys().address) return read_meta_keys(*body);
    return read_key_lines(*body, host);
}

}  // namespace morvik::sshtrust
