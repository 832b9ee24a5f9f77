// The binary form of the files the program keeps in its data folder: a magic text and a version,
// little-endian numbers, texts after their length, and at the end a checksum of everything
// before it, which a torn or damaged file fails.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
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
    // Whether `count` items of `size` bytes could still follow: a count read from a damaged file
    // must not size a vector.
    bool could_hold(std::uint64_t count, std::size_t size) const {
        return (bytes_.size() - at_) / size >= count;
    }
    bool at_end() const { return at_ == bytes_.size(); }

private:
    explicit CacheFileReader(std::string_view bytes) : bytes_(bytes) {}
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace morvik::git
