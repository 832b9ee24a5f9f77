// Serving a request of the web view to the application's own origin from the asset table:
// the path's fallbacks to the start page, the file's content type, and a page's policy.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "shell/asset_table.hpp"

namespace morvik::shell {

struct ServedAsset {
    std::string key;           // the record served
    std::string bytes;         // uncompressed
    std::string content_type;  // "text/html", "text/javascript", "text/css", "image/svg+xml", …
    std::optional<std::string> content_security_policy;  // for a page (".html") only
};

// The file for a request path (without query or fragment): one trailing "/" dropped, percent
// escapes decoded, an empty path taken as "index.html"; when that key has no file, the key with
// ".html", then with "/index.html" appended, then "/index.html". A page carries the configured
// policy extended by the table's hashes. Nothing is cached: each call decompresses again.
// Errors: "no asset for {path}", "corrupt brotli stream".
Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view configured_policy,
                                std::string_view request_path);

// The content type of a file by its key's extension; "application/octet-stream" for others.
std::string_view content_type_of(std::string_view key);

}  // namespace morvik::shell
