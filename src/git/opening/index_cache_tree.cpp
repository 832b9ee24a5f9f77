// Reading an index file far enough to reach its extensions: the entries are stepped over (their
// lengths follow the version's layout), checking only their stage and flags.
#include "git/opening/index_cache_tree.hpp"

#include <charconv>
#include <cstring>
#include <string_view>

#include "git/base/object_id_table.hpp"

namespace morvik::git {
namespace {

constexpr std::size_t header_size = 12;
constexpr std::size_t checksum_size = GIT_OID_RAWSZ;
constexpr std::size_t fixed_entry_size = 62;  // stat data, mode, sizes, id, flags
constexpr std::uint16_t extended_flag = 0x4000;
constexpr std::uint16_t stage_mask = 0x3000;
constexpr std::uint16_t name_mask = 0x0fff;
constexpr std::uint16_t intent_to_add_flag = 0x2000;  // in the extended flags
constexpr std::uint32_t folder_mode = 040000;

struct Reader {
    const unsigned char* at;
    const unsigned char* end;
    std::size_t left() const { return static_cast<std::size_t>(end - at); }
};

// Steps over one entry; false when it is not a plain entry or does not parse.
bool skip_entry(Reader& r, std::uint32_t version) {
    if (r.left() < fixed_entry_size) return false;
    const unsigned char* start = r.at;
    if (read_be32(start + 24) == folder_mode) return false;
    std::uint16_t flags = static_cast<std::uint16_t>((start[60] << 8) | start[61]);
    if (flags & stage_mask) return false;
    r.at += fixed_entry_size;
    if (flags & extended_flag) {
        if (version < 3 || r.left() < 2) return false;
        std::uint16_t extended = static_cast<std::uint16_t>((r.at[0] << 8) | r.at[1]);
        if (extended & intent_to_add_flag) return false;
        r.at += 2;
    }
    if (version >= 4) {
        // A varint of the bytes taken from the previous name, then the rest of the name.
        while (r.left() > 0 && (*r.at & 0x80)) ++r.at;
        if (r.left() == 0) return false;
        ++r.at;
    }
    const void* nul = std::memchr(r.at, 0, r.left());
    if (!nul) return false;
    std::size_t name_length = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - r.at);
    if (version < 4 && (flags & name_mask) != name_mask && (flags & name_mask) != name_length) return false;
    if (version >= 4) {
        r.at += name_length + 1;
        return true;
    }
    // One to eight NULs pad the entry to a multiple of eight bytes.
    std::size_t entry_size = (static_cast<std::size_t>(r.at - start) + name_length + 8) & ~std::size_t{7};
    if (entry_size > static_cast<std::size_t>(r.end - start)) return false;
    r.at = start + entry_size;
    return true;
}

// The root entry of a TREE extension: "", NUL, "{entries} {subtrees}\n", then its id when the
// entry count is not -1 (an invalidated tree).
std::optional<git_oid> root_of_tree_extension(const unsigned char* data, std::size_t size) {
    if (size < 1 || data[0] != 0) return std::nullopt;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    auto line_end = rest.find('\n');
    if (line_end == std::string_view::npos) return std::nullopt;
    std::string_view counts = rest.substr(0, line_end);
    long entries = -1;
    auto parsed = std::from_chars(counts.data(), counts.data() + counts.size(), entries);
    if (parsed.ec != std::errc{} || entries < 0) return std::nullopt;
    if (rest.size() < line_end + 1 + GIT_OID_RAWSZ) return std::nullopt;
    git_oid id;
    std::memcpy(id.id, rest.data() + line_end + 1, GIT_OID_RAWSZ);
    return id;
}

}  // namespace

std::optional<git_oid> index_cache_tree_root(const std::filesystem::path& path, const git_oid& checksum) {
    auto file = MappedFile::open(path, header_size + checksum_size);
    if (!file) return std::nullopt;
    const unsigned char* bytes = file->bytes();
    const unsigned char* trailer = bytes + file->size() - checksum_size;
    if (std::memcmp(trailer, checksum.id, checksum_size) != 0 || std::memcmp(bytes, "DIRC", 4) != 0)
        return std::nullopt;
    std::uint32_t version = read_be32(bytes + 4);
    if (version < 2 || version > 4) return std::nullopt;
    Reader r{bytes + header_size, trailer};
    for (std::uint32_t i = 0, count = read_be32(bytes + 8); i < count; ++i)
        if (!skip_entry(r, version)) return std::nullopt;
    std::optional<git_oid> root;
    while (r.left() >= 8) {
        std::uint32_t size = read_be32(r.at + 4);
        if (size > r.left() - 8) return std::nullopt;
        // A split index keeps its entries in another file.
        if (std::memcmp(r.at, "link", 4) == 0) return std::nullopt;
        if (std::memcmp(r.at, "TREE", 4) == 0) root = root_of_tree_extension(r.at + 8, size);
        r.at += 8 + size;
    }
    return root;
}

std::optional<git_oid> index_cache_tree_root(git_index* index) {
    const git_oid* checksum = git_index_checksum(index);
    const char* file = git_index_path(index);
    if (!checksum || !file || git_oid_is_zero(checksum)) return std::nullopt;
    return index_cache_tree_root(file, *checksum);
}

}  // namespace morvik::git
