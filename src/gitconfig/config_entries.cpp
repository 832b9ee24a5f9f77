// Merged settings as configuration entries: the settings table decides each row's key and file.
#include "gitconfig/config_entries.hpp"

#include <fmt/format.h>

#include "core/unicode_text.hpp"
#include "gitconfig/settings_table.hpp"

namespace morvik::gitconfig {

namespace {

// "from -> to" becomes url.{to}.{key} = from, so addresses beginning with `from` use `to`.
void add_url_rewrites(std::vector<ConfigEntry>& out, const MergedGitSettings& merged, std::string_view name) {
    // A merge without this list, the usual case for a user who set no rewrites, adds nothing.
    auto list = merged.lists.find(std::string(name));
    if (list == merged.lists.end()) return;
    const SettingSpec* row = setting_spec(name);
    for (const auto& entry : list->second) {
        // The first arrow splits the text, and blanks around both halves go. With "work: ->
        // ssh-host:" and a row key of insteadOf, the entry is url.ssh-host:.insteadOf = "work:".
        // Text without an arrow or with an empty half is skipped, so the rest of the list still
        // counts.
        auto arrow = entry.find("->");
        if (arrow == std::string::npos) continue;
        std::string from = trim(std::string_view(entry).substr(0, arrow));
        std::string to = trim(std::string_view(entry).substr(arrow + 2));
        if (from.empty() || to.empty()) continue;
        // Appended because several `from` texts may share one `to` and so one key; as plain sets,
        // each would replace the one before.
        out.push_back({fmt::format("url.{}.{}", to, row->key), from, true});
    }
}

void add_pattern_file(std::vector<ConfigEntry>& out, const MergedGitSettings& merged, const char* setting,
                      const char* key, const std::optional<std::string>& file) {
    if (file && merged.lists.contains(setting)) out.push_back({key, *file, false});
}

}  // namespace

ScopeEntries config_entries(const MergedGitSettings& merged, const std::optional<std::string>& ignore_file,
                            const std::optional<std::string>& attributes_file) {
    ScopeEntries entries;
    for (const auto& [name, value] : merged.values) {
        const SettingSpec* row = setting_spec(name);
        // A name the settings table doesn't know has no key or file to go to, so it is dropped
        // without an error.
        if (!row) continue;
        (row->over ? entries.over : entries.main).push_back({std::string(row->key), value, false});
    }
    add_pattern_file(entries.main, merged, "ignore", "core.excludesFile", ignore_file);
    add_pattern_file(entries.main, merged, "attributes", "core.attributesFile", attributes_file);
    add_url_rewrites(entries.main, merged, "url_rewrites");
    add_url_rewrites(entries.main, merged, "push_url_rewrites");
    if (auto folders = merged.lists.find("trusted_folders"); folders != merged.lists.end())
        for (const auto& folder : folders->second)
            entries.main.push_back({"safe.directory", trim(folder), true});
    // Being last matters: config_file_text applies plain sets in order, so a raw entry takes over
    // a value that a named setting gave the same key in `main`.
    for (const auto& [key, value] : merged.raw) entries.main.push_back({key, value, false});
    return entries;
}

}  // namespace morvik::gitconfig
