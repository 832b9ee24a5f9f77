// Git LFS pointer files.
#include "lfs/lfs_pointer.hpp"

#include <fmt/format.h>

#include <charconv>
#include <vector>

#include "core/unicode_text.hpp"

namespace morvik::lfs {
namespace {

// Writes and reads the small text that stands in for an LFS file's content. format_pointer writes
// the version line, the oid and the size; parse_pointer checks length, encoding and the final line
// feed, splits the lines and hands the values to parse_oid and parse_size. The first fault ends
// the reading with no pointer, so a caller never gets a half-filled one.
constexpr std::string_view version_line = "version https://git-lfs.github.com/spec/v1";
constexpr std::string_view legacy_version_line = "version https://hawser.github.com/spec/v1";
constexpr std::string_view oid_prefix = "sha256:";

bool is_lower_hex(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::optional<std::string> parse_oid(std::string_view value) {
    // The prefix has 7 characters, so only a value of 71 passes and exactly 64 digits are left to
    // check.
    if (value.size() != oid_prefix.size() + 64 || !value.starts_with(oid_prefix)) return std::nullopt;
    auto digits = value.substr(oid_prefix.size());
    if (!is_lower_hex(digits)) return std::nullopt;
    return std::string(digits);
}

std::optional<std::uint64_t> parse_size(std::string_view value) {
    if (value.empty()) return std::nullopt;
    for (char c : value)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t size = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
    // Digits alone can still be too many: 18446744073709551616 is one past the range and
    // from_chars reports an error. Leading zeros pass, so "007" reads as 7.
    if (error != std::errc{} || end != value.data() + value.size()) return std::nullopt;
    return size;
}

// Empty pieces are kept and the last piece is always added, so the result holds at least one line
// and parse_pointer may call front().
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

std::string format_pointer(const LfsPointer& pointer) {
    if (pointer.size == 0) return {};
    return fmt::format("{}\noid {}{}\nsize {}\n", version_line, oid_prefix, pointer.oid, pointer.size);
}

std::optional<LfsPointer> parse_pointer(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > max_pointer_size) return std::nullopt;
    if (!is_valid_utf8(bytes) || bytes.back() != '\n') return std::nullopt;
    // The final line feed comes off first; otherwise split_lines would add an empty last line,
    // which has no blank and would be refused.
    auto lines = split_lines(bytes.substr(0, bytes.size() - 1));
    if (lines.front() != version_line && lines.front() != legacy_version_line) return std::nullopt;
    std::optional<std::string> oid;
    std::optional<std::uint64_t> size;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto blank = lines[i].find(' ');
        if (blank == std::string_view::npos) return std::nullopt;
        auto key = lines[i].substr(0, blank);
        auto value = lines[i].substr(blank + 1);
        // The two lines may come in either order.
        if (key == "oid" && !oid) {
            oid = parse_oid(value);
            if (!oid) return std::nullopt;
        } else if (key == "size" && !size) {
            size = parse_size(value);
            if (!size) return std::nullopt;
        } else {
            return std::nullopt;  // another key, or a second oid or size line
        }
    }
    if (!oid || !size) return std::nullopt;
    return LfsPointer{std::move(*oid), *size};
}

}  // namespace morvik::lfs
