// The rows the diff view shows for one file: hunk headers, added, deleted and unchanged lines,
// cut at 2000 rows.
#pragma once

#include <git2.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::git {

enum class DiffKind { Hunk, Add, Del, Context };

struct DiffLine {
    DiffKind kind = DiffKind::Context;
    std::string text;
    friend bool operator==(const DiffLine&, const DiffLine&) = default;
};

constexpr std::size_t max_diff_rows = 2000;

// The bytes as UTF-8 (invalid sequences replaced by U+FFFD) without the carriage returns and
// line feeds at their end.
std::string diff_line_text(std::string_view bytes);

// The rows of one patch: "Binary file" alone for a binary one, else each hunk's header and
// lines (end-of-file notes left out); past 2000 rows one last row "… diff truncated" ends the
// list. Error: libgit2's text.
Result<std::vector<DiffLine>> diff_rows(git_patch* patch);

constexpr auto json_shape(json::Tag<DiffKind>) {
    return json::choices<DiffKind>("DiffKind", {{"hunk", DiffKind::Hunk},
                                                {"add", DiffKind::Add},
                                                {"del", DiffKind::Del},
                                                {"context", DiffKind::Context}});
}

constexpr auto json_shape(json::Tag<DiffLine>) {
    using json::field;
    return json::record<DiffLine>("DiffLine", field("kind", &DiffLine::kind), field("text", &DiffLine::text));
}

}  // namespace morvik::git
