// Reading the user's own git configuration once and sorting each entry into a proposal.
#include "gitconfig/import_git_config.hpp"

#include <fmt/format.h>
#include <git2.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/unicode_text.hpp"
#include "core/url_password.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/opening/libgit2_init.hpp"
#include "gitconfig/ascii_case.hpp"
#include "gitconfig/file_bytes.hpp"
#include "gitconfig/listed_config_entries.hpp"
#include "gitconfig/program_home.hpp"
#include "gitconfig/raw_key_check.hpp"
#include "gitconfig/settings_table.hpp"

namespace morvik::gitconfig {

namespace {

namespace fs = std::filesystem;

// What the entries say, before the pattern files are read.
struct Sorted {
    // Gathers the parts of the result that are settled entry by entry. The lists below wait beside
    // it until all entries are sorted.
    GitConfigImport answer;
    std::vector<std::string> url_rewrites;
    std::vector<std::string> push_url_rewrites;
    std::vector<std::string> trusted_folders;
    // Holds a single path, so a later entry replaces an earlier one, as git does for a key with
    // one value.
    std::optional<std::string> ignore_file;
    std::optional<std::string> attributes_file;
};

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so an empty XDG_CONFIG_HOME falls back to the
    // home folder.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

void read_config_file(const fs::path& file, GitConfigImport& answer, std::vector<ListedEntry>& entries) {
    std::error_code error;
    // is_regular_file follows symbolic links, so a .gitconfig that links into another folder is
    // read too. A missing file is normal and leaves no message.
    if (!fs::is_regular_file(file, error)) return;
    git_config* raw = nullptr;
    if (git_config_open_ondisk(&raw, file.c_str()) < 0) {
        (void)git::take_git_error(GIT_ERROR);
        return;
    }
    git::Config config{raw};
    answer.read.push_back(replace_invalid_utf8(file.string()));
    // A file whose entries cannot be listed contributes none, but it was read.
    if (auto listed = listed_config_entries(config.get()))
        entries.insert(entries.end(), listed->begin(), listed->end());
}

// The name itself can carry the password, since a url.<base> key contains an address. Hence the
// hidden form is used both as the refused key and in the message.
void refuse_password(Sorted& sorted, const std::string& name) {
    auto shown = hide_url_passwords(name);
    sorted.answer.refused.push_back(
        {shown, fmt::format("{} can't hold a password: Morvik never stores credentials", shown)});
}

void propose_value(Sorted& sorted, const SettingSpec& row, const ListedEntry& entry) {
    std::string value = entry.value;
    if (row.kind == SettingKind::Choice) {
        // Choices are matched in lower case, so "True" is proposed as "true"; the table's choices
        // must be lower case to be found. The message quotes the value as the user wrote it.
        value = ascii_lower(value);
        if (std::ranges::find(row.choices, value) == row.choices.end()) {
            sorted.answer.refused.push_back(
                {entry.name, fmt::format("“{}” isn't one of {}", entry.value, fmt::join(row.choices, ", "))});
            // Returns before the erase below, so a valid value from an earlier entry stays
            // proposed.
            return;
        }
    }
    auto& values = sorted.answer.values;
    // Each setting is proposed once. The later entry wins and moves to the end of the list.
    std::erase_if(values, [&](const TextPair& pair) { return pair.first == row.name; });
    values.push_back({std::string(row.name), std::move(value)});
}

// A url.<base>.insteadOf or url.<base>.pushInsteadOf entry; false when it is neither.
bool sort_url_rewrite(Sorted& sorted, const ListedEntry& entry) {
    // Cuts off "url."; sort_entry has already checked that prefix, without which substr could
    // throw on a short name.
    std::string_view rest = std::string_view(entry.name).substr(4);
    std::vector<std::string>* list = nullptr;
    std::size_t suffix = 0;
    // The dot is part of the suffix, which keeps a pushInsteadOf key from matching here. Both
    // spellings are tested on the original name rather than a lower-case copy, because the base
    // between them must keep its case.
    if (rest.ends_with(".insteadOf") || rest.ends_with(".insteadof")) {
        list = &sorted.url_rewrites;
        suffix = 10;
    } else if (rest.size() >= 14 && (rest.ends_with(".pushInsteadOf") || rest.ends_with(".pushinsteadof"))) {
        list = &sorted.push_url_rewrites;
        suffix = 14;
    } else {
        return false;
    }
    // Both halves end up in one line of text, so either can bring a password in. A refused entry
    // still answers true: it has been dealt with and must not become a raw proposal.
    if (has_url_password(entry.name) || has_url_password(entry.value)) {
        refuse_password(sorted, entry.name);
        return true;
    }
    // Gives the form add_url_rewrites takes apart again. Name "url.Host:.insteadof" with value
    // "h:" leaves "Host:.insteadof"; without its last 10 characters that is "Host:", so the line
    // is "h: -> Host:".
    list->push_back(fmt::format("{} -> {}", entry.value, rest.substr(0, rest.size() - suffix)));
    return true;
}

void propose_raw(Sorted& sorted, const ListedEntry& entry) {
    // The key is judged before the value, so a key that isn't allowed is reported with that reason
    // even if it also holds a password.
    if (auto allowed = check_raw_key(entry.name); !allowed) {
        sorted.answer.refused.push_back({hide_url_passwords(entry.name), allowed.error()});
        return;
    }
    if (has_url_password(entry.name) || has_url_password(entry.value)) {
        refuse_password(sorted, entry.name);
        return;
    }
    auto& raw = sorted.answer.raw;
    // The same key may come from both files or in another spelling; the later entry stays.
    std::erase_if(raw,
                  [&](const TextPair& pair) { return equal_ignoring_ascii_case(pair.first, entry.name); });
    raw.push_back({entry.name, entry.value});
}

// `lower_name` must already be lower case, since only the table's key is converted here. List
// settings are passed over because sort_entry knows their keys itself.
const SettingSpec* value_row(std::string_view lower_name) {
    for (const auto& row : settings_table())
        if (row.kind != SettingKind::List && ascii_lower(row.key) == lower_name) return &row;
    return nullptr;
}

// The first match decides. Table rows go before the special keys, and what nothing else claims is
// offered as a raw entry.
void sort_entry(Sorted& sorted, const ListedEntry& entry) {
    std::string lower = ascii_lower(entry.name);
    if (const SettingSpec* row = value_row(lower)) return propose_value(sorted, *row, entry);
    // Every safe.directory entry adds a folder, while the two pattern file keys below keep only
    // the last path.
    if (lower == "safe.directory") return sorted.trusted_folders.push_back(entry.value);
    if (lower == "core.excludesfile") {
        sorted.ignore_file = entry.value;
        return;
    }
    if (lower == "core.attributesfile") {
        sorted.attributes_file = entry.value;
        return;
    }
    if (lower.starts_with("url.")) {
        if (sort_url_rewrite(sorted, entry)) return;
        if (has_url_password(entry.name) || has_url_password(entry.value))
            return refuse_password(sorted, entry.name);
        sorted.answer.raw.push_back({entry.name, entry.value});
        return;
    }
    propose_raw(sorted, entry);
}

std::optional<fs::path> pattern_file(const std::optional<std::string>& named,
                                     const std::optional<fs::path>& home,
                                     const std::optional<fs::path>& xdg_git, const char* default_name) {
    if (named) {
        // The slash has to go along with the tilde: joining a path with "/ignore" would drop the
        // home folder, as an absolute right side replaces the left. "~/ignore" thus becomes
        // "ignore" inside `home`.
        if (named->size() >= 2 && named->starts_with("~/") && home) return *home / named->substr(2);
        return fs::path(*named);
    }
    // Without a configured path, git looks for these files in its own folder under the XDG
    // configuration folder, and so does the import.
    if (xdg_git) return *xdg_git / default_name;
    return std::nullopt;
}

// The file's lines that hold more than white space, unchanged and in order.
void read_pattern_file(const std::optional<fs::path>& file, const char* setting, GitConfigImport& answer) {
    if (!file) return;
    auto bytes = read_file_bytes(*file);
    // A pattern file that can't be read is left out of `read` as well, so the answer names only
    // files that were used.
    if (!bytes) return;
    answer.read.push_back(replace_invalid_utf8(file->string()));
    std::vector<std::string> lines;
    std::string_view rest = *bytes;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        // For a last line without a line feed `end` is npos, and substr then gives all that is
        // left. "a\r\n\nb" yields "a", an empty line that is skipped, and "b".
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // Only a carriage return right before a line feed belongs to the line ending; one at the
        // very end of the file stays.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        std::string text = replace_invalid_utf8(line);
        // The trimmed copy only decides whether to keep the line. The untrimmed text is stored,
        // because blanks can be part of a pattern.
        if (!trim(text).empty()) lines.push_back(std::move(text));
    }
    if (!lines.empty()) answer.lists.push_back({setting, std::move(lines)});
}

void add_list(GitConfigImport& answer, const char* setting, std::vector<std::string> entries) {
    // A list without entries isn't proposed at all, so the answer never shows an empty one.
    if (!entries.empty()) answer.lists.push_back({setting, std::move(entries)});
}

}  // namespace

ImportEnvironment import_environment() {
    ImportEnvironment environment{variable("USERPROFILE"), std::nullopt, variable("XDG_CONFIG_HOME")};
    // The home folder comes from real_home rather than from $HOME, which the application points at
    // its own folder for libgit2.
    if (auto home = real_home()) environment.home = home->string();
    return environment;
}

GitConfigImport import_git_config(const ImportEnvironment& environment) {
    git::ensure_libgit2_initialised();
    std::optional<fs::path> home;
    // USERPROFILE goes before the home folder when both are known.
    if (environment.userprofile)
        home = fs::path(*environment.userprofile);
    else if (environment.home)
        home = fs::path(*environment.home);
    std::optional<fs::path> xdg_git;
    if (environment.xdg_config_home)
        xdg_git = fs::path(*environment.xdg_config_home) / "git";
    else if (home)
        xdg_git = *home / ".config" / "git";

    Sorted sorted;
    std::vector<ListedEntry> entries;
    // The order carries the precedence: entries of ~/.gitconfig come after those of the XDG file,
    // and wherever a later entry replaces an earlier one, the home file wins, as in git.
    if (xdg_git) read_config_file(*xdg_git / "config", sorted.answer, entries);
    if (home) read_config_file(*home / ".gitconfig", sorted.answer, entries);
    for (const auto& entry : entries) sort_entry(sorted, entry);

    // Has to wait until every entry is sorted, since the last core.excludesFile decides which file
    // is read.
    read_pattern_file(pattern_file(sorted.ignore_file, home, xdg_git, "ignore"), "ignore", sorted.answer);
    read_pattern_file(pattern_file(sorted.attributes_file, home, xdg_git, "attributes"), "attributes",
                      sorted.answer);
    add_list(sorted.answer, "url_rewrites", std::move(sorted.url_rewrites));
    add_list(sorted.answer, "push_url_rewrites", std::move(sorted.push_url_rewrites));
    add_list(sorted.answer, "trusted_folders", std::move(sorted.trusted_folders));
    // A member of a local isn't moved on its own when returned; without std::move the whole answer
    // would be copied.
    return std::move(sorted.answer);
}

GitConfigImport import_git_config_preview() {
    return import_git_config(import_environment());
}

}  // namespace morvik::gitconfig
