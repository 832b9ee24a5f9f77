// Reading and writing library.json.
#include "library/library_file.hpp"

#include <fmt/format.h>

#include "core/read_stored_file.hpp"
#include "core/write_atomic.hpp"

namespace morvik::library {

Result<Library> read_library(std::string_view text) {
    return json::read_json<Library>(text);
}

Result<Library> load_library(const std::filesystem::path& path) {
    auto bytes = read_stored_file(path);
    if (!bytes) return fail(bytes.error());
    if (!*bytes) return Library{};
    auto library = read_library(**bytes);
    if (!library) return fail(fmt::format("{} is corrupt: {}", path.string(), library.error()));
    return library;
}

std::string stored_library_text(const Library& library) {
    return json::write_json(library, json::Layout::Pretty);
}

Status save_library(const Library& library, const std::filesystem::path& path) {
    return write_atomic(path, stored_library_text(library));
}

std::string serialize_library(const Library& library) {
    return json::write_json(library, json::Layout::Compact);
}

}  // namespace morvik::library
