// Configuration files read through the bounded reader, their includes found by a reading of the
// text that only looks for them (libgit2 follows an include as it parses, before it could be
// checked).
#include "git/opening/bounded_config_files.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/read_bounded_file.hpp"
#include "git/opening/config_search_path.hpp"

namespace morvik::git {

namespace fs = std::filesystem;

namespace {

// libgit2 refuses deeper includes.
constexpr int include_depth = 10;

std::string lower(std::string_view text) {
    std::string out;
    for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// A value as git reads it: quotes removed, escapes resolved, a comment outside quotes dropped.
std::string config_value(std::string_view raw) {
    std::string value;
    bool quoted = false;
    std::size_t length = 0;  // the length without the blanks that end the value outside quotes
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
            length = value.size();
            continue;
        }
        if (!quoted && (c == '#' || c == ';')) break;
        if (c == '\\' && i + 1 < raw.size()) {
            char next = raw[++i];
            value += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'b' ? '\b' : next;
            length = value.size();
            continue;
        }
        value += c;
        if (quoted || !std::isspace(static_cast<unsigned char>(c))) length = value.size();
    }
    value.resize(length);
    return std::string{trimmed(value)};
}

// The section a header line opens, in lower case without its subsection; the rest of the line
// after the header goes to `rest`.
std::string section_of(std::string_view line, std::string_view& rest) {
    std::size_t close = line.find(']');
    std::string_view header = line.substr(1, close == std::string_view::npos ? line.npos : close - 1);
    rest = close == std::string_view::npos ? std::string_view{} : line.substr(close + 1);
    std::size_t name_end = header.find_first_of(" \t\".");
    return lower(trimmed(header.substr(0, name_end)));
}

// The values of `path` in the include and includeIf sections of a configuration text.
std::vector<std::string> include_values(std::string_view text) {
    std::vector<std::string> values;
    std::string section;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.starts_with('[')) {
            std::string_view rest;
            section = section_of(line, rest);
            line = trimmed(rest);
        }
        if (section != "include" && section != "includeif") continue;
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || lower(trimmed(line.substr(0, equals))) != "path") continue;
        if (std::string value = config_value(line.substr(equals + 1)); !value.empty())
            values.push_back(std::move(value));
    }
    return values;
}

// The refusal of a file that exists and is no regular file or too large to read; none otherwise
// (a missing file is no configuration, one that cannot be looked at is libgit2's to report).
std::optional<std::string> refusal_of(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode)) return fmt::format("{} is not a regular file", file.string());
    if (static_cast<std::uint64_t>(info.st_size) > largest_config_file)
        return fmt::format("{} is larger than {} bytes", file.string(), largest_config_file);
    return std::nullopt;
}

Status require_bounded_tree(const fs::path& file, int depth, std::set<fs::path>& seen) {
    if (depth > include_depth || !seen.insert(file).second) return {};
    if (auto refused = refusal_of(file)) return fail(*refused);
    auto text = read_bounded_file(file, largest_config_file);
    if (!text) {
        // Changed since it was looked at, or unreadable (libgit2 then says why).
        if (auto refused = refusal_of(file)) return fail(*refused);
        return {};
    }
    if (!*text) return {};
    for (const auto& value : include_values(**text))
        if (auto included = included_config_path(file, value))
            if (auto bounded = require_bounded_tree(*included, depth + 1, seen); !bounded) return bounded;
    return {};
}

}  // namespace

Status require_bounded_config_file(const fs::path& file) {
    std::set<fs::path> seen;
    return require_bounded_tree(file, 0, seen);
}

Status require_bounded_config_files(const GitFolders& folders) {
    std::vector<fs::path> files{folders.common / "config", folders.common / "config.worktree"};
    if (folders.common != folders.git)
        for (const char* name : {"config", "config.worktree"}) files.push_back(folders.git / name);
    for (auto& file : config_level_files()) files.push_back(std::move(file));
    std::set<fs::path> seen;
    for (const auto& file : files)
        if (auto bounded = require_bounded_tree(file, 0, seen); !bounded) return bounded;
    return {};
}

}  // namespace morvik::git
