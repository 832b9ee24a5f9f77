// Reading filter drivers from the configuration git would read.
#include "git/filters/filter_driver.hpp"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "git/base/handles.hpp"
#include "git/filters/config_environment.hpp"
#include "git/filters/config_includes.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The user's own files, where git finds them, lowest first.
std::vector<fs::path> user_files() {
    std::vector<fs::path> files;
    if (environment("GIT_CONFIG_NOSYSTEM").empty()) {
        const std::string system = environment("GIT_CONFIG_SYSTEM");
        files.push_back(system.empty() ? fs::path("/etc/gitconfig") : fs::path(system));
    }
    const std::string home = environment("HOME");
    const std::string global = environment("GIT_CONFIG_GLOBAL");
    if (!global.empty()) {
        files.emplace_back(global);
        return files;
    }
    const std::string xdg = environment("XDG_CONFIG_HOME");
    if (!xdg.empty()) {
        files.push_back(fs::path(xdg) / "git" / "config");
    } else if (!home.empty()) {
        files.push_back(fs::path(home) / ".config" / "git" / "config");
    }
    if (!home.empty()) files.push_back(fs::path(home) / ".gitconfig");
    return files;
}

// Room above each file for the files it includes.
constexpr int levels_per_file = 1000;

Config new_config() {
    git_config* raw = nullptr;
    if (git_config_new(&raw) < 0) {
        git_error_clear();
        return nullptr;
    }
    return Config{raw};
}

// libgit2's own global level is the program's generated configuration, so a driver the user set
// up for git (an encrypting filter installed once for every repository) would otherwise be
// unknown and its files stored unfiltered.
Config user_config(git_repository* repo, const std::vector<fs::path>& files) {
    Config config = new_config();
    if (!config) return config;
    for (std::size_t at = 0; at < files.size(); ++at) {
        const auto level = static_cast<git_config_level_t>((at + 1) * levels_per_file);
        if (git_config_add_file_ondisk(config.get(), files[at].c_str(), level, repo, 0) < 0)
            git_error_clear();
    }
    return config;
}

// What the files include, as git follows it, each above the file that names it.
void add_includes(git_config* config, const std::vector<fs::path>& files, int first_level,
                  const IncludeContext& context) {
    for (std::size_t at = 0; at < files.size(); ++at) {
        int level = first_level + static_cast<int>(at) * levels_per_file + 1;
        add_included_files(config, level, files[at], context);
    }
}

// The levels git reads, highest first: the environment; the repository's levels, which include
// the program's settings (standing in for the user's global file, so winning over it); what the
// repository's own file includes that libgit2 does not follow; the user's files with theirs.
struct DriverConfig {
    std::vector<ConfigPair> environment;
    Config repository;
    Config included;
    Config user;

    std::optional<std::string> text(const std::string& key) const {
        if (auto pair = find_pair(environment, key)) return pair->value_or("");
        for (git_config* config : {repository.get(), included.get(), user.get()}) {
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

Result<DriverConfig> driver_config(git_repository* repo) {
    auto environment = environment_config();
    if (!environment) return fail(environment.error());
    DriverConfig config;
    config.environment = std::move(*environment);
    git_config* raw = nullptr;
    if (git_repository_config_snapshot(&raw, repo) < 0) {
        git_error_clear();
    } else {
        config.repository.reset(raw);
    }
    const auto files = user_files();
    config.user = user_config(repo, files);
    std::vector<std::string> urls;
    for (const auto& pair : config.environment)
        if (pair.value && pair.key.starts_with("remote.") && pair.key.ends_with(".url"))
            urls.push_back(*pair.value);
    const auto context = include_context(repo, {config.repository.get(), config.user.get()}, std::move(urls));
    if (config.user) add_includes(config.user.get(), files, levels_per_file, context);
    config.included = new_config();
    if (config.included)
        add_includes(config.included.get(), {fs::path(git_repository_commondir(repo)) / "config"}, 0,
                     context);
    return config;
}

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

Result<std::optional<FilterDriver>> filter_driver(git_repository* repo, const std::string& name) {
    auto read = driver_config(repo);
    if (!read) return fail(read.error());
    const DriverConfig& config = *read;
    const std::string prefix = "filter." + name + ".";
    auto clean = config.text(prefix + "clean");
    auto smudge = config.text(prefix + "smudge");
    auto process = config.text(prefix + "process");
    auto required = config.text(prefix + "required");
    if (!clean && !smudge && !process && !required) return std::optional<FilterDriver>();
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
