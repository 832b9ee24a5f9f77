// Reading a conflicted path for the merge editor: its kind, its sides, and for a text file the
// aligned regions, line ending, final newline and a result saved earlier.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conflicts/conflict_regions.hpp"
#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::conflicts {

enum class ConflictKind { Text, Binary, DeletedByUs, DeletedByThem, Renamed, Submodule, TooLarge };

constexpr auto json_shape(json::Tag<ConflictKind>) {
    return json::choices<ConflictKind>("ConflictKind", {{"text", ConflictKind::Text},
                                                        {"binary", ConflictKind::Binary},
                                                        {"deleted_by_us", ConflictKind::DeletedByUs},
                                                        {"deleted_by_them", ConflictKind::DeletedByThem},
                                                        {"renamed", ConflictKind::Renamed},
                                                        {"submodule", ConflictKind::Submodule},
                                                        {"too_large", ConflictKind::TooLarge}});
}

struct ConflictSide {
    std::string label;
    std::string commit;  // seven hexadecimal digits, or empty
    bool operator==(const ConflictSide&) const = default;
};

constexpr auto json_shape(json::Tag<ConflictSide>) {
    using json::field;
    return json::record<ConflictSide>("ConflictSide", field("label", &ConflictSide::label),
                                      field("commit", &ConflictSide::commit));
}

struct ConflictFile {
    std::string path;
    ConflictKind kind = ConflictKind::Text;
    ConflictSide ours;
    ConflictSide theirs;
    ConflictSide base;
    std::vector<ConflictRegion> regions;
    std::string eol = "\n";
    bool final_newline = true;
    std::optional<std::string> saved;
};

constexpr auto json_shape(json::Tag<ConflictFile>) {
    using json::field;
    return json::record<ConflictFile>(
        "ConflictFile", field("path", &ConflictFile::path), field("kind", &ConflictFile::kind),
        field("ours", &ConflictFile::ours), field("theirs", &ConflictFile::theirs),
        field("base", &ConflictFile::base), field("regions", &ConflictFile::regions),
        field("eol", &ConflictFile::eol), field("final_newline", &ConflictFile::final_newline),
        field("saved", &ConflictFile::saved));
}

// Versions larger than this are never read: the kind becomes "too_large".
inline constexpr std::size_t max_conflict_blob_size = 2 * 1024 * 1024;

// Changes nothing. Errors: "could not open the repository: {cause}", "a bare repository has no
// working tree", "{file} has no conflict to resolve", the library's error text.
Result<ConflictFile> conflict_file(const std::string& folder, const std::string& file);

}  // namespace morvik::conflicts
