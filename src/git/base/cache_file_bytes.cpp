// The cached files' checksum: a multiply-and-shift hash over 8-byte words in four lanes, which has
// only to notice damage and torn writes and must cost little beside reading the file: the lanes
// do not wait on each other's multiplications.
#include "git/base/cache_file_bytes.hpp"

namespace morvik::git {
namespace {

// Builds and reads back a cached file's bytes. The writer gathers header and values in out_, and
// sealed() appends the checksum of them all. open() checks that sum, the magic and the version
// before it hands out a reader, whose reads then move at_ forward in the order of the writes.
std::uint64_t mix(std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * 0xff51afd7ed558ccdULL;
    return h ^ (h >> 29);
}

std::uint64_t word_at(std::string_view bytes, std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    return word;
}

std::uint64_t checksum(std::string_view bytes) {
    // The size seeds the first lane, so it counts in the sum along with the bytes.
    std::uint64_t lanes[4] = {0x9e3779b97f4a7c15ULL ^ bytes.size(), 0x6a09e667f3bcc908ULL,
                              0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL};
    std::size_t at = 0;
    // 45 bytes take one round of 32 here, then one word of 8 and five single bytes below.
    for (; at + 32 <= bytes.size(); at += 32)
        for (std::size_t lane = 0; lane < 4; ++lane)
            lanes[lane] = mix(lanes[lane], word_at(bytes, at + 8 * lane));
    std::uint64_t h = lanes[0];
    for (std::size_t lane = 1; lane < 4; ++lane) h = mix(h, lanes[lane]);
    for (; at + 8 <= bytes.size(); at += 8) h = mix(h, word_at(bytes, at));
    for (; at < bytes.size(); ++at) h = (h ^ static_cast<unsigned char>(bytes[at])) * 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 32);
}

}  // namespace

CacheFileWriter::CacheFileWriter(std::string_view magic, std::uint32_t version) {
    out_.append(magic);
    number(version);
}

void CacheFileWriter::text(std::string_view text) {
    number(static_cast<std::uint32_t>(text.size()));
    out_.append(text);
}

std::string CacheFileWriter::sealed() && {
    // The sum is computed before number() appends its 8 bytes, so it does not cover itself.
    number(checksum(out_));
    return std::move(out_);
}

std::optional<CacheFileReader> CacheFileReader::open(std::string_view bytes, std::string_view magic,
                                                     std::uint32_t version) {
    // 4 bytes of version and 8 of checksum; a shorter input would wrap the subtraction below.
    if (bytes.size() < magic.size() + 4 + 8) return std::nullopt;
    std::string_view body = bytes.substr(0, bytes.size() - 8);
    CacheFileReader trailer(bytes.substr(body.size()), body.size());
    std::uint64_t sum = 0;
    if (!trailer.number(sum) || sum != checksum(body) || body.substr(0, magic.size()) != magic)
        return std::nullopt;
    // The origin is the magic's length, so that align() counts from the file's start as the writer
    // did.
    CacheFileReader in(body.substr(magic.size()), magic.size());
    std::uint32_t read_version = 0;
    if (!in.number(read_version) || read_version != version) return std::nullopt;
    return in;
}

bool CacheFileReader::text(std::string& value) {
    std::uint32_t size = 0;
    // Comparing with what is left, not adding to at_, keeps a huge size from overflowing.
    if (!number(size) || bytes_.size() - at_ < size) return false;
    value.assign(bytes_.substr(at_, size));
    at_ += size;
    return true;
}

bool CacheFileReader::raw(void* data, std::size_t size) {
    if (bytes_.size() - at_ < size) return false;
    std::memcpy(data, bytes_.data() + at_, size);
    at_ += size;
    return true;
}

bool CacheFileReader::align(std::size_t width) {
    // At file offset 13 a width of 8 gives 3; the outer remainder turns a full 8 into 0 when
    // already aligned.
    std::size_t padding = (width - (origin_ + at_) % width) % width;
    if (bytes_.size() - at_ < padding) return false;
    at_ += padding;
    return true;
}

}  // namespace morvik::git
