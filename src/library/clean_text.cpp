// Cleaning of names, key paths and identities.
#include "library/clean_text.hpp"

#include "core/unicode_text.hpp"

namespace morvik::library {

Result<std::string> clean_name(std::string_view name) {
    std::string trimmed = trim(name);
    if (trimmed.empty()) return fail("name must not be empty");
    return trimmed;
}

std::optional<std::string> clean_key_path(const std::optional<std::string>& path) {
    if (!path || trim(*path).empty()) return std::nullopt;
    return path;
}

std::optional<std::string> clean_identity(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string trimmed = trim(*text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::string without_trailing_separators(std::string path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

}  // namespace morvik::library
