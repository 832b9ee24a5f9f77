// Reading a conflict's versions and deciding its kind.
#include "conflicts/conflict_versions.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/unicode_text.hpp"
#include "git/base/handles.hpp"

namespace morvik::conflicts {
namespace {

// Compares each present entry with the present one before it, which is enough to find any
// difference. With "a.txt" as ancestor, no ours and "b.txt" as theirs the answer is true; a single
// entry gives false.
bool paths_differ(const ConflictEntries& entries) {
    const std::string* previous = nullptr;
    for (const auto* entry : {&entries.ancestor, &entries.ours, &entries.theirs}) {
        if (!entry->has_value()) continue;
        if (previous && *previous != (*entry)->path) return true;
        previous = &(*entry)->path;
    }
    return false;
}

template <class Test>
bool any_entry(const ConflictEntries& entries, Test test) {
    return (entries.ancestor && test(*entries.ancestor)) || (entries.ours && test(*entries.ours)) ||
           (entries.theirs && test(*entries.theirs));
}

// The blob's bytes; none when it cannot be looked up or is over the limit. The size is asked of
// the object database first, so a large blob is never loaded.
std::optional<std::string> read_side_blob(git_repository* repo, const std::optional<ConflictEntry>& entry) {
    // An absent entry is empty text, not a failure. A file added on both sides has no ancestor,
    // and this lets it still be merged as text against an empty base.
    if (!entry) return std::string{};
    git_odb* raw_odb = nullptr;
    if (git_repository_odb(&raw_odb, repo) < 0) return std::nullopt;
    git::Odb odb{raw_odb};
    std::size_t size = 0;
    git_object_t type{};
    // The header gives type and size without the content. A blob of exactly the limit is still
    // read.
    if (git_odb_read_header(&size, &type, odb.get(), &entry->raw.id) < 0 || type != GIT_OBJECT_BLOB ||
        size > max_conflict_blob_size)
        return std::nullopt;
    git_blob* raw = nullptr;
    if (git_blob_lookup(&raw, repo, &entry->raw.id) < 0) return std::nullopt;
    git::Blob blob{raw};
    return std::string(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                       static_cast<std::size_t>(git_blob_rawsize(blob.get())));
}

bool any_binary_content(const std::string& content) {
    // substr stops at the end of shorter content. A NUL at offset 7999 is found, one at offset
    // 8000 is not.
    return std::string_view(content).substr(0, 8000).find('\0') != std::string_view::npos;
}

ConflictVersions only(ConflictKind kind) {
    ConflictVersions versions;
    versions.kind = kind;
    return versions;
}

}  // namespace

// The order of the tests matters. Submodules go first because their ids name commits, not blobs to
// read. Once the two deletion tests have passed, ours and theirs are both present and only the
// ancestor may be absent. A path deleted on both sides has neither entry and is answered as
// DeletedByUs.
ConflictVersions read_conflict_versions(git_repository* repo, const ConflictEntries& entries) {
    if (any_entry(entries, [](const ConflictEntry& e) { return e.is_submodule(); }))
        return only(ConflictKind::Submodule);
    if (paths_differ(entries)) return only(ConflictKind::Renamed);
    if (!entries.ours) return only(ConflictKind::DeletedByUs);
    if (!entries.theirs) return only(ConflictKind::DeletedByThem);
    // A link's version is its target path: merging it line by line would write a regular file.
    if (any_entry(entries, [](const ConflictEntry& e) { return e.is_link(); }))
        return only(ConflictKind::Binary);
    auto base = read_side_blob(repo, entries.ancestor);
    auto ours = read_side_blob(repo, entries.ours);
    auto theirs = read_side_blob(repo, entries.theirs);
    // A failed lookup leaves its message in libgit2's error state. The failure is told through the
    // kind, so the message is cleared before a later call can pick it up.
    git_error_clear();
    if (!base || !ours || !theirs) return only(ConflictKind::TooLarge);
    for (const auto* content : {&*base, &*ours, &*theirs})
        if (any_binary_content(*content)) return only(ConflictKind::Binary);
    for (const auto* content : {&*base, &*ours, &*theirs})
        if (!is_valid_utf8(*content)) return only(ConflictKind::Binary);
    return {ConflictKind::Text, std::move(*base), std::move(*ours), std::move(*theirs)};
}

std::string text_eol(const std::string& ours) {
    return ours.find("\r\n") != std::string::npos ? "\r\n" : "\n";
}

}  // namespace morvik::conflicts
