// The settings table: names, git keys, kinds and choices, in the order the settings screen lists them.
#include "gitconfig/settings_table.hpp"

namespace morvik::gitconfig {

std::span<const SettingSpec> settings_table() {
    using enum SettingKind;
    static const SettingSpec table[] = {
        {"ignore", "core.excludesFile", List, {}},
        {"attributes", "core.attributesFile", List, {}},
        {"autocrlf", "core.autocrlf", Choice, {"true", "input", "false"}},
        {"safecrlf", "core.safecrlf", Choice, {"true", "warn", "false"}},
        {"filemode", "core.filemode", Choice, {"true", "false"}, true},
        {"ignorecase", "core.ignorecase", Choice, {"true", "false"}, true},
        {"symlinks", "core.symlinks", Choice, {"true", "false"}, true},
        {"longpaths", "core.longpaths", Choice, {"true", "false"}},
        {"url_rewrites", "insteadOf", List, {}},
        {"push_url_rewrites", "pushInsteadOf", List, {}},
        {"lfs_storage", "lfs.storage", Path, {}},
        {"fetch_prune", "fetch.prune", Choice, {"true", "false"}},
        {"trusted_folders", "safe.directory", List, {}, false, true},
    };
    return table;
}

const SettingSpec* setting_spec(std::string_view name) {
    for (const auto& row : settings_table())
        if (row.name == name) return &row;
    return nullptr;
}

}  // namespace morvik::gitconfig
