// Whole files whose failure to read only means they are left out.
#include "gitconfig/file_bytes.hpp"

#include "core/read_stored_file.hpp"

namespace morvik::gitconfig {

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
    auto bytes = read_stored_file(path);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

}  // namespace morvik::gitconfig
