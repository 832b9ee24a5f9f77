// Stored files are read through the bounded reader, with room for any store the program writes.
#include "core/read_stored_file.hpp"

#include "core/read_bounded_file.hpp"

namespace morvik {

namespace {

constexpr std::uint64_t largest_stored_file = 1ull << 30;

}  // namespace

Result<std::optional<std::string>> read_stored_file(const std::filesystem::path& path) {
    return read_bounded_file(path, largest_stored_file);
}

}  // namespace morvik
