// Reading a bundle's header and taking its pack into a repository.
#include "network/bundle_file.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "network/local_source.hpp"

namespace morvik::network {
namespace {

namespace fs = std::filesystem;

// Recognises a git bundle, parses its text header and feeds the pack behind it into a repository's
// object database. bundle_file decides whether an address names a bundle at all,
// read_bundle_header then collects prerequisites, references and the pack's offset, and
// take_bundle_pack uses that header to check the repository and to find the pack in the same file.
// No reference is written here: only objects arrive.
constexpr std::size_t longest_header_line = 64 * 1024;

bool is_bundle_signature(const std::string& line) {
    return line == "# v2 git bundle" || line == "# v3 git bundle";
}

// Uppercase digits and shortened ids fail, so an accepted id is the full 40 lowercase characters.
bool is_hex_id(std::string_view text) {
    return text.size() == GIT_OID_HEXSZ &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// One line without its newline; none at the end of the file or past the longest line.
std::optional<std::string> read_line(std::FILE* file) {
    std::string line;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c == '\n') return line;
        // A line of exactly 65536 characters still passes if its newline follows; one more
        // character gives up, which bounds the memory spent on a file without newlines.
        if (line.size() == longest_header_line) return std::nullopt;
        line.push_back(static_cast<char>(c));
    }
    // Text cut off by the end of the file is dropped, so a truncated header is never taken for a
    // complete line.
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> bundle_file(const std::string& url) {
    // git looks for a bundle at the address as written: never a file:// URL or a "~" path.
    if (url.starts_with("file://")) return std::nullopt;
    auto path = local_address_path(url);
    std::error_code error;
    // The error_code overload turns a missing or unreadable path into a plain "no" instead of an
    // exception.
    if (!path || !fs::is_regular_file(*path, error)) return std::nullopt;
    std::ifstream in{*path, std::ios::binary};
    std::string line;
    if (!std::getline(in, line) || !is_bundle_signature(line)) return std::nullopt;
    return fs::absolute(*path, error);
}

Result<BundleHeader> read_bundle_header(const fs::path& file) {
    auto refusal = [&](const std::string& why) {
        return fail(fmt::format("'{}' isn't a bundle git can read: {}", file.string(), why));
    };
    File in{std::fopen(file.c_str(), "rb")};
    if (!in) return refusal(std::generic_category().message(errno));
    auto signature = read_line(in.get());
    if (!signature || !is_bundle_signature(*signature)) return refusal("it has no bundle signature");
    const bool v3 = *signature == "# v3 git bundle";
    BundleHeader header;
    for (;;) {
        auto line = read_line(in.get());
        if (!line) return refusal("its header has no end");
        // The blank line closes the header; the pack's first byte comes right after its newline.
        if (line->empty()) break;
        if (v3 && line->starts_with('@')) {
            // Only the object format git writes by default; a filtered bundle lacks objects.
            if (*line != "@object-format=sha1")
                return refusal(fmt::format("unknown capability '{}'", line->substr(1)));
            continue;
        }
        const bool prerequisite = line->starts_with('-');
        // For "-<id> subject" the dash is cut and the id runs to the first space; with no space,
        // find gives npos and the whole rest is the id.
        const std::string_view rest = std::string_view{*line}.substr(prerequisite ? 1 : 0);
        const std::string_view id = rest.substr(0, rest.find(' '));
        if (!is_hex_id(id)) return refusal(fmt::format("unrecognized header: {}", *line));
        if (prerequisite) {
            header.prerequisites.emplace_back(id);
        } else {
            // A reference needs the id, a space and at least one character of name: with a
            // 40-character id, a rest of 41 or less is refused.
            if (rest.size() <= id.size() + 1) return refusal(fmt::format("unrecognized header: {}", *line));
            header.refs.emplace_back(std::string{id}, std::string{rest.substr(id.size() + 1)});
        }
    }
    // read_line has consumed the blank line and nothing further, so the position is where the pack
    // starts.
    header.pack_offset = static_cast<std::uint64_t>(std::ftell(in.get()));
    return header;
}

Status take_bundle_pack(git_repository* repo, const fs::path& file, const BundleHeader& header) {
    git_odb* odb_raw = nullptr;
    if (int rc = git_repository_odb(&odb_raw, repo); rc < 0) return fail(git::take_git_error(rc).text());
    git::Odb odb{odb_raw};
    std::vector<std::string> lacking;
    for (const std::string& id : header.prerequisites) {
        git_oid oid;
        // Missing ids are gathered rather than failing on the first, so the message names them
        // all.
        if (git_oid_fromstr(&oid, id.c_str()) < 0 || !git_odb_exists(odb.get(), &oid)) lacking.push_back(id);
    }
    // Failed lookups may leave libgit2's thread error set; clearing it keeps it out of a later
    // message.
    git_error_clear();
    if (!lacking.empty())
        return fail(fmt::format("Repository lacks these prerequisite commits: {}", fmt::join(lacking, ", ")));
    // A bundle fetched from before (or a check of its references) adds no second copy of its pack.
    const bool has_every_tip = std::ranges::all_of(header.refs, [&](const auto& ref) {
        git_oid oid;
        return git_oid_fromstr(&oid, ref.first.c_str()) == 0 && git_odb_exists(odb.get(), &oid);
    });
    git_error_clear();
    // With no references in the header all_of is true, so the pack is skipped then too.
    if (has_every_tip) return {};

    File in{std::fopen(file.c_str(), "rb")};
    if (!in || std::fseek(in.get(), static_cast<long>(header.pack_offset), SEEK_SET) != 0)
        return fail(
            fmt::format("cannot read '{}': {}", file.string(), std::generic_category().message(errno)));
    git_odb_writepack* writepack = nullptr;
    if (int rc = git_odb_write_pack(&writepack, odb.get(), nullptr, nullptr); rc < 0)
        return fail(git::take_git_error(rc).text());
    // Every return from here on frees the writepack, and since odb was declared earlier it is
    // still open at that moment.
    std::unique_ptr<git_odb_writepack, void (*)(git_odb_writepack*)> pack{
        writepack, [](git_odb_writepack* w) { w->free(w); }};
    // append and commit must share this one struct, as the indexer carries its object counts in it
    // from call to call.
    git_indexer_progress stats{};
    std::vector<char> buffer(1 << 20);
    while (std::size_t read = std::fread(buffer.data(), 1, buffer.size(), in.get()))
        if (int rc = pack->append(pack.get(), buffer.data(), read, &stats); rc < 0)
            return fail(git::take_git_error(rc).text());
    // fread returns 0 both at the end and on a read error; without this check a partly read pack
    // would go on to commit.
    if (std::ferror(in.get()))
        return fail(
            fmt::format("cannot read '{}': {}", file.string(), std::generic_category().message(errno)));
    // Only commit finishes the pack and adds it to the object database; the earlier returns leave
    // the objects out.
    if (int rc = pack->commit(pack.get(), &stats); rc < 0) return fail(git::take_git_error(rc).text());
    return {};
}

}  // namespace morvik::network
