// Ignore patterns appended to the shared or the local ignore file.
#include "git/changes/ignore_pattern.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "core/read_bounded_file.hpp"
#include "core/unicode_text.hpp"
#include "core/write_atomic.hpp"
#include "equiv/append_line_command.hpp"
#include "git/file_safety/repo_checks.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

// Compares whole lines, without a carriage return and surrounding blanks, so a file with Windows
// line ends still matches. The match is exact text: "build" is not found in a line "build/".
bool holds_line(const std::string& text, const std::string& pattern) {
    std::size_t start = 0;
    // The bound includes text.size() so that the end of the text counts as a line, and start = end
    // + 1 then ends the loop. For "a\n" the lines are "a" and an empty one, which cannot equal the
    // non-empty pattern.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (trim(line) == pattern) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

Result<equiv::Outcome> add_ignore_pattern(const std::string& path, const std::string& pattern,
                                          IgnoreFile file) {
    const std::string line = trim(pattern);
    // Checked after trimming, so a pattern of blanks is refused as empty. A line break inside
    // would add more than one pattern.
    if (line.empty() || line.find_first_of("\r\n") != std::string::npos)
        return fail("an ignore pattern is one line");
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto work = require_work_tree(repo->get());
    if (!work) return fail(work.error());
    const bool local = file == IgnoreFile::Local;
    // The exclude file is taken from the common folder, which linked worktrees share, because git
    // reads it there.
    const std::filesystem::path target =
        local ? std::filesystem::path(git_repository_commondir(repo->get())) / "info" / "exclude"
              : *work / ".gitignore";
    const std::string shown = local ? ".git/info/exclude" : ".gitignore";
    // A file that is not UTF-8 gets the line added to its bytes as they are, so nothing of it is lost.
    auto stored = read_bounded_file(target, largest_pattern_file);
    if (!stored) return fail(fmt::format("could not read {}: {}", shown, stored.error()));
    std::string text = stored->value_or("");
    if (holds_line(text, line)) return equiv::Outcome{fmt::format("{} is in {} already.", line, shown), {}};
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error)
        return fail(fmt::format("could not create {}: {}", target.parent_path().string(), error.message()));
    // Without this line feed, adding "build/" after a last line "*.log" would give "*.logbuild/"
    // and lose both patterns. The flag also goes to the displayed command, so that it makes the
    // same change.
    const bool new_line_first = equiv::lacks_final_line_feed(text);
    if (new_line_first) text += '\n';
    text += line + '\n';
    if (auto written = write_atomic(target, text); !written) return fail(written.error());
    return equiv::Outcome{fmt::format("Added {} to {}.", line, shown),
                          {equiv::append_line_command(line, shown, new_line_first)}};
}

}  // namespace morvik::git
