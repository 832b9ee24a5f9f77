// Patch rows for the diff view.
#include "git/diffs/diff_rows.hpp"

#include <optional>

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"

namespace morvik::git {
namespace {

// The row kind of a line origin; none for the notes and headers that get no row.
std::optional<DiffKind> kind_of(char origin) {
    switch (origin) {
        case GIT_DIFF_LINE_ADDITION:
            return DiffKind::Add;
        case GIT_DIFF_LINE_DELETION:
            return DiffKind::Del;
        case GIT_DIFF_LINE_CONTEXT_EOFNL:
        case GIT_DIFF_LINE_ADD_EOFNL:
        case GIT_DIFF_LINE_DEL_EOFNL:
        case GIT_DIFF_LINE_FILE_HDR:
        case GIT_DIFF_LINE_HUNK_HDR:
        case GIT_DIFF_LINE_BINARY:
            return std::nullopt;
        default:
            return DiffKind::Context;
    }
}

// Appends a row unless the list is full; then the truncation row ends it. False once full.
bool append_row(std::vector<DiffLine>& rows, DiffLine row) {
    if (rows.size() == max_diff_rows) {
        rows.push_back({DiffKind::Hunk, "\u2026 diff truncated"});
        return false;
    }
    rows.push_back(std::move(row));
    return true;
}

// The hunk's header and lines; false when the list filled up on the way.
Result<bool> append_hunk(git_patch* patch, std::size_t hunk_index, std::vector<DiffLine>& rows) {
    const git_diff_hunk* hunk = nullptr;
    std::size_t lines = 0;
    if (int rc = git_patch_get_hunk(&hunk, &lines, patch, hunk_index); rc < 0)
        return fail(take_git_error(rc).text());
    if (!append_row(rows, {DiffKind::Hunk, diff_line_text({hunk->header, hunk->header_len})})) return false;
    for (std::size_t i = 0; i < lines; ++i) {
        const git_diff_line* line = nullptr;
        if (int rc = git_patch_get_line_in_hunk(&line, patch, hunk_index, i); rc < 0)
            return fail(take_git_error(rc).text());
        auto kind = kind_of(line->origin);
        if (kind && !append_row(rows, {*kind, diff_line_text({line->content, line->content_len})}))
            return false;
    }
    return true;
}

}  // namespace

std::string diff_line_text(std::string_view bytes) {
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
    return replace_invalid_utf8(bytes);
}

Result<std::vector<DiffLine>> diff_rows(git_patch* patch) {
    if (git_patch_get_delta(patch)->flags & GIT_DIFF_FLAG_BINARY)
        return std::vector<DiffLine>{{DiffKind::Context, "Binary file"}};
    std::vector<DiffLine> rows;
    for (std::size_t h = 0; h < git_patch_num_hunks(patch); ++h) {
        auto more = append_hunk(patch, h, rows);
        if (!more) return std::unexpected(more.error());
        if (!*more) break;
    }
    return rows;
}

}  // namespace morvik::git
