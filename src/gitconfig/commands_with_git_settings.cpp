// Inserting "-c key=value" options into equivalent git command lines.
#include "gitconfig/commands_with_git_settings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "core/unicode_text.hpp"
#include "core/url_password.hpp"
#include "equiv/shell_quote.hpp"
#include "git/opening/repository_folder_key.hpp"
#include "gitconfig/ascii_case.hpp"
#include "gitconfig/config_entries.hpp"
#include "gitconfig/merge_git_settings.hpp"
#include "gitconfig/scope_files.hpp"

namespace morvik::gitconfig {

namespace {

// Puts a repository's generated settings into recorded git command lines as -c options. The
// entries are merged once per call from the repository that owns the folder; each line is then
// split into words, its subcommand found, and the entries filtered by that subcommand. Passwords
// are hidden last, so a URL inside an inserted option is covered as well. The two tables here name
// the subcommands that take core and url keys.
constexpr std::string_view core_commands[] = {
    "add",   "rm",     "mv",     "pull",   "reset",  "stash",   "merge",    "clean",    "apply",
    "clone", "commit", "switch", "revert", "status", "restore", "checkout", "worktree", "cherry-pick"};
constexpr std::string_view url_commands[] = {"lfs", "pull", "push", "fetch", "clone", "remote", "ls-remote"};

bool is_one_of(std::string_view word, std::span<const std::string_view> words) {
    return std::ranges::find(words, word) != words.end();
}

std::vector<ConfigEntry> applicable_entries(const std::filesystem::path& data_folder,
                                            const RepositorySettings& owner) {
    std::vector<GitSettings> layers{base_git_settings()};
    layers.insert(layers.end(), owner.layers.begin(), owner.layers.end());
    auto folder = generated_folder(data_folder);
    auto stem = scope_file_stem(owner.id);
    auto entries = config_entries(
        merge_git_settings(layers), replace_invalid_utf8((folder / fmt::format("{}.ignore", stem)).string()),
        replace_invalid_utf8((folder / fmt::format("{}.attributes", stem)).string()));
    std::vector<ConfigEntry> applicable = std::move(entries.main);
    // Order counts: when a single-valued key is given twice on a command line, git takes the last
    // one, so these win over the main entries.
    applicable.insert(applicable.end(), entries.over.begin(), entries.over.end());
    std::erase_if(applicable, [](const ConfigEntry& entry) { return entry.key == "safe.directory"; });
    return applicable;
}

// The result points into the library's own list, so it is valid only while that list is unchanged;
// null means the id is unknown.
const RepositorySettings* owner_of(const LibrarySettings& library, std::string_view repo_id) {
    auto repo = std::ranges::find_if(library.repos, [&](const auto& r) { return r.id == repo_id; });
    if (repo == library.repos.end()) return nullptr;
    // The first repository with the same folder is the one whose generated files serve it.
    auto folder = git::repository_folder_key(repo->path);
    // If two entries share a folder key, asking for the second answers the first, whose id then
    // names the generated files.
    for (const auto& candidate : library.repos)
        if (git::repository_folder_key(candidate.path) == folder) return &candidate;
    return &*repo;
}

std::string with_options(const std::string& line, const std::vector<ConfigEntry>& entries) {
    auto words = split_command_words(line);
    auto git = std::ranges::find_if(words, [](const CommandWord& w) { return w.text == "git"; });
    if (git == words.end()) return line;
    auto next = git + 1;
    // Steps over -C and -c together with their values: in "git -C /repo fetch" the subcommand
    // found is "fetch". An option lacking its value ends the search, and the line stays as it is.
    while (next != words.end() && (next->text == "-C" || next->text == "-c"))
        next = (next + 1 == words.end()) ? words.end() : next + 2;
    if (next == words.end()) return line;
    std::vector<std::string> options;
    for (const auto& entry : entries)
        if (setting_applies_to(entry.key, next->text))
            options.push_back("-c " + equiv::shell_quote(fmt::format("{}={}", entry.key, entry.value)));
    if (options.empty()) return line;
    // Cuts by byte position in the original line, so the rest keeps its own quoting and spacing.
    // The options land before any -c the line already has, which therefore still wins for a
    // single-valued key.
    return fmt::format("{} {}{}", line.substr(0, git->end), fmt::join(options, " "), line.substr(git->end));
}

}  // namespace

std::vector<CommandWord> split_command_words(std::string_view line) {
    std::vector<CommandWord> words;
    std::optional<CommandWord> word;
    bool quoting = false;
    for (std::size_t at = 0; at < line.size();) {
        auto [c, length] = code_point_at(line, at);
        std::size_t after = at + length;
        if (c == U'\'') {
            // A quote alone opens a word, so '' gives an empty word instead of vanishing. Quoted
            // and plain pieces join: a'b c'd is one word with the text "ab cd", start 0 and end 7.
            if (!word) word = CommandWord{"", at, after};
            quoting = !quoting;
            word->end = after;
        } else if (!quoting && is_white_space(c)) {
            if (word) words.push_back(std::move(*word));
            word.reset();
        } else {
            if (!word) word = CommandWord{"", at, after};
            // Copies the line's own bytes, not the decoded character, so the text stays byte for
            // byte what was written.
            word->text.append(line.substr(at, after - at));
            word->end = after;
        }
        at = after;
    }
    // The last word has no white space behind it to close it; one with an unclosed quote is kept
    // too.
    if (word) words.push_back(std::move(*word));
    return words;
}

bool setting_applies_to(std::string_view key, std::string_view subcommand) {
    std::string lower = ascii_lower(key);
    if (lower.starts_with("core.")) return is_one_of(subcommand, core_commands);
    if (lower.starts_with("url.")) return is_one_of(subcommand, url_commands);
    // Has to come before the section rule below, which would match "fetch" alone and leave pull
    // out.
    if (lower == "fetch.prune") return subcommand == "pull" || subcommand == "fetch";
    if (lower.starts_with("lfs.")) return subcommand == "lfs";
    // The section ends at the first dot: "commit.gpgsign" goes with commit, while "user.name"
    // would need a subcommand called user. A key without a dot is compared whole.
    return std::string_view(lower).substr(0, lower.find('.')) == subcommand;
}

std::vector<std::string> commands_with_git_settings(const std::filesystem::path& data_folder,
                                                    const LibrarySettings& library, std::string_view repo_id,
                                                    const std::vector<std::string>& lines) {
    std::vector<ConfigEntry> entries;
    if (const RepositorySettings* owner = owner_of(library, repo_id))
        entries = applicable_entries(data_folder, *owner);
    std::vector<std::string> answered;
    answered.reserve(lines.size());
    for (const auto& line : lines)
        answered.push_back(hide_url_passwords(entries.empty() ? line : with_options(line, entries)));
    return answered;
}

}  // namespace morvik::gitconfig
