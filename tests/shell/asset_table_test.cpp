// The generated asset tables against the folders they were made from, and serving requests.
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/app_config_document.hpp"
#include "shell/app_context.hpp"
#include "shell/asset_serving.hpp"
#include "shell/brotli_decode.hpp"
#include "shell/front_end_assets.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {
const shell::AssetTable& test_page_assets();
}

namespace morvik::shell {
namespace {

namespace fs = std::filesystem;

std::string sha256_source(const std::string& bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char base64[sodium_base64_ENCODED_LEN(sizeof digest, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return std::string("'sha256-") + base64 + "'";
}

// The window size a brotli stream announces in its first bits (RFC 7932, 9.1).
int window_bits(std::span<const unsigned char> stream) {
    const unsigned bits = stream[0] | (stream.size() > 1 ? stream[1] << 8 : 0);
    if ((bits & 1) == 0) return 16;
    if (const unsigned n = (bits >> 1) & 7; n != 0) return 17 + static_cast<int>(n);
    if (const unsigned m = (bits >> 4) & 7; m != 0) return 8 + static_cast<int>(m);
    return 17;
}

std::string script_src_of(const std::string& policy) {
    const auto start = policy.find("script-src");
    return policy.substr(start, policy.find(';', start) - start);
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

struct TableCase {
    const char* name;
    const AssetTable& table;
    fs::path folder;
};

std::vector<TableCase> tables() {
    return {{"test page", test::test_page_assets(), MORVIK_TEST_PAGE_FOLDER},
            {"front end", front_end_assets(), MORVIK_FRONT_END_FOLDER}};
}

TEST(AssetTable, EveryRecordDecompressesToItsFileWithAWindowOf22Bits) {
    ASSERT_GE(sodium_init(), 0);
    for (const auto& c : tables()) {
        SCOPED_TRACE(c.name);
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(c.folder))
            if (entry.is_regular_file())
                files.insert("/" + entry.path().lexically_relative(c.folder).generic_string());
        std::set<std::string> keys;
        for (const auto& record : c.table.records) {
            SCOPED_TRACE(std::string(record.key));
            keys.insert(std::string(record.key));
            auto bytes = brotli_decode(record.data, record.size);
            ASSERT_TRUE(bytes.has_value());
            EXPECT_EQ(*bytes, test::read_file(c.folder / std::string(record.key.substr(1))));
            EXPECT_EQ(window_bits(record.data), 22);
        }
        EXPECT_EQ(keys, files);
        EXPECT_TRUE(std::ranges::is_sorted(c.table.records, {}, &AssetRecord::key));
    }
}

TEST(AssetTable, EachScriptsHashAppearsOnceInThePagesScriptSource) {
    ASSERT_GE(sodium_init(), 0);
    const auto context = generate_context();
    for (const auto& c : tables()) {
        SCOPED_TRACE(c.name);
        auto page = serve_asset(c.table, context.config.app.security.csp, "/");
        ASSERT_TRUE(page.has_value());
        ASSERT_TRUE(page->content_security_policy.has_value());
        const auto script_src = script_src_of(*page->content_security_policy);
        std::size_t scripts = 0;
        for (const auto& record : c.table.records) {
            if (!record.key.ends_with(".js")) continue;
            ++scripts;
            const auto hash = sha256_source(*brotli_decode(record.data, record.size));
            EXPECT_EQ(count_of(script_src, hash), 1u) << record.key;
        }
        EXPECT_GT(scripts, 0u);
        EXPECT_EQ(c.table.script_hashes.size(), scripts);
        EXPECT_TRUE(std::ranges::is_sorted(c.table.script_hashes));
        EXPECT_TRUE(script_src.starts_with("script-src 'self' 'sha256-")) << script_src;
    }
}

TEST(AssetTable, PathsWithoutAFileOfTheirOwnServeTheStartPage) {
    const auto& table = test::test_page_assets();
    const struct {
        std::string path, key;
    } cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/settings/", "/index.html"},
        {"/nope", "/index.html"},
        {"/repo/abc/def", "/index.html"},
        {"/index.html", "/index.html"},
        {"/inline", "/inline.html"},
        {"/inline.html/", "/inline.html"},
        {"/assets/probe%2Ejs", "/assets/probe.js"},
        {"assets/probe.css", "/assets/probe.css"},
        {"/assets/probe.js%", "/index.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto served = serve_asset(table, "default-src 'self'", c.path);
        ASSERT_TRUE(served.has_value());
        EXPECT_EQ(served->key, c.key);
    }
}

TEST(AssetTable, ServesTheFourContentTypesAndPoliciesForPagesOnly) {
    const auto& table = test::test_page_assets();
    const struct {
        std::string path, type;
        bool has_policy;
    } cases[] = {
        {"/index.html", "text/html", true},
        {"/assets/probe.js", "text/javascript", false},
        {"/assets/probe.css", "text/css", false},
        {"/app-icon.svg", "image/svg+xml", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto served = serve_asset(table, "default-src 'self'", c.path);
        ASSERT_TRUE(served.has_value());
        EXPECT_EQ(served->content_type, c.type);
        EXPECT_EQ(served->content_security_policy.has_value(), c.has_policy);
    }
    EXPECT_EQ(content_type_of("/assets/font.woff2"), "application/octet-stream");
}

TEST(AssetTable, APagePolicyAddsTheScriptHashesAndThePagesOwnAndLeavesTheRest) {
    ASSERT_GE(sodium_init(), 0);
    const auto& table = test::test_page_assets();
    const std::string configured{generate_context().config.app.security.csp};
    auto start = serve_asset(table, configured, "/");
    ASSERT_TRUE(start.has_value());
    std::string expected_script_src = "script-src 'self'";
    for (const auto hash : table.script_hashes) (expected_script_src += ' ') += hash;
    std::string expected = configured;
    expected.replace(expected.find("script-src 'self'"), std::string("script-src 'self'").size(),
                     expected_script_src);
    EXPECT_EQ(*start->content_security_policy, expected);
    EXPECT_NE(start->content_security_policy->find("style-src 'self' 'unsafe-inline';"), std::string::npos);
    EXPECT_TRUE(page_hashes_of(table, "/index.html").empty());

    // A page with an inline script gets that script's hash too.
    auto inline_page = serve_asset(table, configured, "/inline.html");
    ASSERT_TRUE(inline_page.has_value());
    const auto inline_hash = sha256_source("document.title = \"inline ran\";");
    ASSERT_EQ(page_hashes_of(table, "/inline.html").size(), 1u);
    EXPECT_EQ(page_hashes_of(table, "/inline.html")[0], inline_hash);
    EXPECT_EQ(count_of(script_src_of(*inline_page->content_security_policy), inline_hash), 1u);
}

TEST(AssetTable, AStreamThatDoesNotDecodeToItsSizeIsCorrupt) {
    const auto& record = *find_asset(test::test_page_assets(), "/index.html");
    EXPECT_EQ(brotli_decode(record.data, record.size + 1).error(), "corrupt brotli stream");
    EXPECT_EQ(brotli_decode(record.data, record.size - 1).error(), "corrupt brotli stream");
    EXPECT_EQ(brotli_decode(record.data.first(record.data.size() / 2), record.size).error(),
              "corrupt brotli stream");
}

TEST(AssetTable, ATableWithoutAStartPageAnswersAnError) {
    const AssetTable empty{};
    EXPECT_EQ(serve_asset(empty, "", "/nope").error(), "no asset for /nope");
}

}  // namespace
}  // namespace morvik::shell
