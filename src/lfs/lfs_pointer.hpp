// Git LFS pointer files: the record, the text written for it, and the strict reader that decides
// whether bytes are a pointer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvik::lfs {

// Only a file or blob of at most this many bytes is ever read as a candidate pointer.
constexpr std::uint64_t max_pointer_size = 1024;

struct LfsPointer {
    std::string oid;  // 64 lower-case hexadecimal digits of the content's SHA-256
    std::uint64_t size = 0;
    bool operator==(const LfsPointer&) const = default;
};

// The three-line pointer text; the empty text for size 0.
std::string format_pointer(const LfsPointer& pointer);

// The pointer the bytes hold, or none: only the version line (current or legacy), one "oid
// sha256:" line and one "size" line, each ending in a line feed, 1 to 1024 bytes of UTF-8.
std::optional<LfsPointer> parse_pointer(std::string_view bytes);

}  // namespace morvik::lfs
