// morvik-embed-assets: a host tool of the build. Turns a folder of front-end files into the
// source of an asset table: each file one brotli stream (quality 11, 22-bit window) keyed by
// its path from the folder's root, the SHA-256 hash of every script for the page's policy, and
// the hashes of each page's inline scripts.
//
//   morvik-embed-assets <folder> <output.cpp> <qualified function name>
//
// The output defines `const morvik::shell::AssetTable& <function>()`.
#include <brotli/encode.h>
#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct File {
    std::string key;
    std::string bytes;
    std::string compressed;
};

std::string read_all(const fs::path& path) {
    std::ifstream in{path, std::ios::binary};
    if (!in) throw std::runtime_error(fmt::format("cannot read '{}'", path.string()));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string compressed(const std::string& bytes) {
    constexpr int window_bits = 22;
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, window_bits, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data())))
        throw std::runtime_error("brotli compression failed");
    out.resize(size);
    return out;
}

// "'sha256-{standard Base64 of the digest}'"
std::string hash_source(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char base64[sodium_base64_ENCODED_LEN(sizeof digest, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return fmt::format("'sha256-{}'", base64);
}

std::string lower(std::string_view text) {
    std::string out{text};
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The bodies of a page's inline scripts: <script> elements without a src attribute.
std::vector<std::string> inline_scripts(const std::string& page) {
    const std::string folded = lower(page);
    std::vector<std::string> scripts;
    std::size_t at = 0;
    while ((at = folded.find("<script", at)) != std::string::npos) {
        const auto tag_end = folded.find('>', at);
        if (tag_end == std::string::npos) break;
        const auto close = folded.find("</script", tag_end);
        if (close == std::string::npos) break;
        const std::string tag = folded.substr(at, tag_end - at);
        bool has_src = false;
        for (std::size_t src = tag.find("src"); src != std::string::npos; src = tag.find("src", src + 1)) {
            const bool starts_word = std::isspace(static_cast<unsigned char>(tag[src - 1]));
            const auto after = tag.find_first_not_of(" \t\r\n", src + 3);
            if (starts_word && after != std::string::npos && tag[after] == '=') has_src = true;
        }
        if (!has_src) scripts.push_back(page.substr(tag_end + 1, close - tag_end - 1));
        at = close;
    }
    return scripts;
}

std::vector<File> collect(const fs::path& folder) {
    std::vector<File> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        File file;
        file.key = "/" + entry.path().lexically_relative(folder).generic_string();
        file.bytes = read_all(entry.path());
        file.compressed = compressed(file.bytes);
        files.push_back(std::move(file));
    }
    std::ranges::sort(files, {}, &File::key);
    return files;
}

// Octal escapes: unlike hexadecimal ones they never swallow a following digit.
std::string byte_literal(const std::string& bytes) {
    std::string out = "\"";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i && i % 32 == 0) out += "\"\n    \"";
        out += fmt::format("\\{:03o}", static_cast<unsigned char>(bytes[i]));
    }
    return out + "\"";
}

std::string text_literal(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string table_source(const std::vector<File>& files, const std::string& function,
                         const fs::path& folder) {
    const auto split = function.rfind("::");
    const std::string space = split == std::string::npos ? "" : function.substr(0, split);
    const std::string name = split == std::string::npos ? function : function.substr(split + 2);

    std::vector<std::string> script_hashes;
    std::map<std::string, std::vector<std::string>> page_hashes;
    std::string out =
        fmt::format("// Generated by morvik-embed-assets from {}; do not edit.\n", folder.string());
    out += "#include \"shell/asset_table.hpp\"\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& file = files[i];
        out += fmt::format("// {}: {} bytes, {} compressed\nconst unsigned char data_{}[] =\n    {};\n\n",
                           file.key, file.bytes.size(), file.compressed.size(), i,
                           byte_literal(file.compressed));
        if (file.key.ends_with(".js")) script_hashes.push_back(hash_source(file.bytes));
        if (file.key.ends_with(".html")) {
            auto& hashes = page_hashes[file.key];
            for (const auto& script : inline_scripts(file.bytes)) hashes.push_back(hash_source(script));
            std::ranges::sort(hashes);
        }
    }
    std::ranges::sort(script_hashes);

    out += "const morvik::shell::AssetRecord records[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i)
        out += fmt::format("    {{{}, {{data_{}, sizeof data_{} - 1}}, {}}},\n", text_literal(files[i].key),
                           i, i, files[i].bytes.size());
    out += "};\n\nconstexpr std::string_view script_hashes[] = {\n";
    for (const auto& hash : script_hashes) out += fmt::format("    {},\n", text_literal(hash));
    out += "    \"\"};  // the last entry only keeps the array from being empty\n\n";
    std::size_t page = 0;
    for (const auto& [key, hashes] : page_hashes) {
        out += fmt::format("constexpr std::string_view page_{}[] = {{", page++);
        for (const auto& hash : hashes) out += fmt::format("{}, ", text_literal(hash));
        out += "\"\"};\n";
    }
    out += "\nconst morvik::shell::PageHashes page_hashes[] = {\n";
    page = 0;
    for (const auto& [key, hashes] : page_hashes)
        out += fmt::format("    {{{}, {{page_{}, {}}}}},\n", text_literal(key), page++, hashes.size());
    out += "    {\"\", {}}};\n\n}  // namespace\n\n";

    if (!space.empty()) out += fmt::format("namespace {} {{\n\n", space);
    out += fmt::format(
        "const morvik::shell::AssetTable& {}() {{\n"
        "    static const morvik::shell::AssetTable table{{records, {{script_hashes, {}}}, {{page_hashes, "
        "{}}}}};\n"
        "    return table;\n}}\n",
        name, script_hashes.size(), page_hashes.size());
    if (!space.empty()) out += fmt::format("\n}}  // namespace {}\n", space);
    return out;
}

// Written only when it changed, so that an unchanged front end compiles nothing again.
void write_if_changed(const fs::path& path, const std::string& text) {
    if (fs::exists(path) && read_all(path) == text) return;
    std::ofstream out{path, std::ios::binary | std::ios::trunc};
    out << text;
    if (!out.flush()) throw std::runtime_error(fmt::format("cannot write '{}'", path.string()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fmt::print(stderr, "usage: morvik-embed-assets <folder> <output.cpp> <qualified function name>\n");
        return 2;
    }
    try {
        if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
        const fs::path folder{argv[1]};
        if (!fs::is_directory(folder))
            throw std::runtime_error(fmt::format("not a folder: '{}'", folder.string()));
        const auto files = collect(folder);
        if (files.empty()) throw std::runtime_error(fmt::format("no files in '{}'", folder.string()));
        write_if_changed(argv[2], table_source(files, argv[3], folder));
    } catch (const std::exception& e) {
        fmt::print(stderr, "morvik-embed-assets: {}\n", e.what());
        return 1;
    }
    return 0;
}
