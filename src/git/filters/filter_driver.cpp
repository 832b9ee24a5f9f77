// Reading filter drivers from the configuration git would read.
#include "git/filters/filter_driver.hpp"

#include <cstdlib>
#include <filesystem>

#include "git/base/handles.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The user's own files, where git finds them. libgit2's own global level is the program's
// generated configuration, so a driver the user set up for git (an encrypting filter installed
// once for every repository) would otherwise be unknown and its files stored unfiltered.
Config user_config(git_repository* repo) {
    git_config* raw = nullptr;
    if (git_config_new(&raw) < 0) {
        git_error_clear();
        return nullptr;
    }
    Config config{raw};
    auto add = [&](const fs::path& file, git_config_level_t level) {
        if (git_config_add_file_ondisk(config.get(), file.c_str(), level, repo, 0) < 0) git_error_clear();
    };
    if (environment("GIT_CONFIG_NOSYSTEM").empty()) {
        const std::string system = environment("GIT_CONFIG_SYSTEM");
        add(system.empty() ? fs::path("/etc/gitconfig") : fs::path(system), GIT_CONFIG_LEVEL_SYSTEM);
    }
    const std::string home = environment("HOME");
    const std::string global = environment("GIT_CONFIG_GLOBAL");
    if (!global.empty()) {
        add(global, GIT_CONFIG_LEVEL_GLOBAL);
        return config;
    }
    const std::string xdg = environment("XDG_CONFIG_HOME");
    if (!xdg.empty()) {
        add(fs::path(xdg) / "git" / "config", GIT_CONFIG_LEVEL_XDG);
    } else if (!home.empty()) {
        add(fs::path(home) / ".config" / "git" / "config", GIT_CONFIG_LEVEL_XDG);
    }
    if (!home.empty()) add(fs::path(home) / ".gitconfig", GIT_CONFIG_LEVEL_GLOBAL);
    return config;
}

// The repository's levels first: they include the program's settings, which stand in for the
// user's global file and so win over it.
struct DriverConfig {
    Config repository;
    Config user;

    std::optional<std::string> text(const std::string& key) const {
        for (git_config* config : {repository.get(), user.get()}) {
            if (!config) continue;
            git_config_entry* raw = nullptr;
            if (git_config_get_entry(&raw, config, key.c_str()) < 0) {
                git_error_clear();
                continue;
            }
            ConfigEntry entry{raw};
            return std::string(entry->value ? entry->value : "");
        }
        return std::nullopt;
    }
};

// A value that is no boolean counts as set: refusing is the safe reading of a broken "required".
bool is_true(const std::string& text) {
    int value = 0;
    if (git_config_parse_bool(&value, text.c_str()) < 0) {
        git_error_clear();
        return true;
    }
    return value != 0;
}

}  // namespace

std::optional<FilterDriver> filter_driver(git_repository* repo, const std::string& name) {
    DriverConfig config;
    git_config* raw = nullptr;
    if (git_repository_config_snapshot(&raw, repo) < 0) {
        git_error_clear();
    } else {
        config.repository.reset(raw);
    }
    config.user = user_config(repo);
    const std::string prefix = "filter." + name + ".";
    auto clean = config.text(prefix + "clean");
    auto smudge = config.text(prefix + "smudge");
    auto process = config.text(prefix + "process");
    auto required = config.text(prefix + "required");
    if (!clean && !smudge && !process && !required) return std::nullopt;
    return FilterDriver{.name = name,
                        .clean = clean.value_or(""),
                        .smudge = smudge.value_or(""),
                        .process = process.value_or(""),
                        .required = required && is_true(*required)};
}

const std::string& driver_command(const FilterDriver& driver, FilterDirection direction) {
    static const std::string none;
    if (!driver.process.empty()) return none;
    return direction == FilterDirection::Clean ? driver.clean : driver.smudge;
}

}  // namespace morvik::git
