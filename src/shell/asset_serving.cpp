// Request paths to asset records; every path without a file of its own gets the start page, so
// that the front end's own routes survive a reload.
#include "shell/asset_serving.hpp"

#include <fmt/format.h>

#include "core/url_parts.hpp"
#include "shell/brotli_decode.hpp"
#include "shell/content_security_policy.hpp"

namespace morvik::shell {

namespace {

std::string asset_key(std::string_view request_path) {
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    std::string path = percent_decode(request_path);
    if (path.empty()) path = "index.html";
    if (!path.starts_with('/')) path.insert(0, "/");
    return path;
}

const AssetRecord* find_with_fallbacks(const AssetTable& table, const std::string& key) {
    for (const auto& candidate : {key, key + ".html", key + "/index.html", std::string{"/index.html"}})
        if (const auto* record = find_asset(table, candidate)) return record;
    return nullptr;
}

}  // namespace

std::string_view content_type_of(std::string_view key) {
    if (key.ends_with(".html")) return "text/html";
    if (key.ends_with(".js")) return "text/javascript";
    if (key.ends_with(".css")) return "text/css";
    if (key.ends_with(".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view configured_policy,
                                std::string_view request_path) {
    const auto* record = find_with_fallbacks(table, asset_key(request_path));
    if (!record) return fail(fmt::format("no asset for {}", request_path));
    auto bytes = brotli_decode(record->data, record->size);
    if (!bytes) return fail(bytes.error());

    ServedAsset served{
        std::string(record->key), std::move(*bytes), std::string(content_type_of(record->key)), {}};
    if (record->key.ends_with(".html"))
        served.content_security_policy =
            page_policy(configured_policy, table.script_hashes, page_hashes_of(table, record->key));
    return served;
}

}  // namespace morvik::shell
