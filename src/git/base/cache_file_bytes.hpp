// The binary form of the files the program keeps in its data folder: a magic text and a version,
// little-endian numbers, texts after their length, and at the end a checksum of everything
// before it, which a torn or damaged file fails. Columns padded to a multiple of their width can
// be read in place, without a copy.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace morvik::git {

class CacheFileWriter {
public:
    CacheFileWriter(std::string_view magic, std::uint32_t version);

    template <class T>
    void number(T value) {
        unsigned char bytes[sizeof(T)];
        auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
        out_.append(reinterpret_cast<const char*>(bytes), sizeof(T));
    }
    void text(std::string_view text);
    template <class T>
    void column(const std::vector<T>& values) {
        for (const T& value : values) number(value);
    }
    void raw(const void* data, std::size_t size) { out_.append(static_cast<const char*>(data), size); }
    // Zeros up to the next multiple of `width` bytes from the file's start.
    void align(std::size_t width) { out_.append((width - out_.size() % width) % width, '\0'); }

    // The file's bytes, the checksum appended.
    std::string sealed() &&;

private:
    std::string out_;
};

class CacheFileReader {
public:
    // A reader after the header; none when the checksum, the magic text or the version differ.
    static std::optional<CacheFileReader> open(std::string_view bytes, std::string_view magic,
                                               std::uint32_t version);

    // Each is false, leaving its value unspecified, when the bytes run out first.
    template <class T>
    bool number(T& value) {
        if (bytes_.size() - at_ < sizeof(T)) return false;
        std::make_unsigned_t<T> read = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            read |= static_cast<std::make_unsigned_t<T>>(static_cast<unsigned char>(bytes_[at_ + i]))
                    << (8 * i);
        value = static_cast<T>(read);
        at_ += sizeof(T);
        return true;
    }
    bool text(std::string& value);
    template <class T>
    bool column(std::vector<T>& values, std::size_t count) {
        if ((bytes_.size() - at_) / sizeof(T) < count) return false;
        values.resize(count);
        for (T& value : values) number(value);
        return true;
    }
    bool raw(void* data, std::size_t size);
    // Passes over the zeros up to the next multiple of `width` bytes from the file's start.
    bool align(std::size_t width);
    // `count` values where they stand, without a copy: false when the bytes run out first or do
    // not stand on a multiple of the value's width in memory.
    template <class T>
    bool in_place(std::span<const T>& values, std::size_t count) {
        static_assert(std::endian::native == std::endian::little, "the files are little-endian");
        const char* at = bytes_.data() + at_;
        if ((bytes_.size() - at_) / sizeof(T) < count ||
            reinterpret_cast<std::uintptr_t>(at) % alignof(T) != 0)
            return false;
        values = {reinterpret_cast<const T*>(at), count};
        at_ += count * sizeof(T);
        return true;
    }
    // Whether `count` items of `size` bytes could still follow: a count read from a damaged file
    // must not size a vector.
    bool could_hold(std::uint64_t count, std::size_t size) const {
        return (bytes_.size() - at_) / size >= count;
    }
    bool at_end() const { return at_ == bytes_.size(); }

private:
    CacheFileReader(std::string_view bytes, std::size_t origin) : bytes_(bytes), origin_(origin) {}
    std::string_view bytes_;
    std::size_t origin_ = 0;  // where bytes_ starts in the file
    std::size_t at_ = 0;
};

}  // namespace morvik::git
