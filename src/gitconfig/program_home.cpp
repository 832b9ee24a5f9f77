// The HOME stand-in for libgit2 and the user's real home beside it.
#include "gitconfig/program_home.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "gitconfig/git_folders.hpp"

namespace morvik::gitconfig {

namespace {

// Written once, before any thread starts, and only read afterwards.
std::optional<std::filesystem::path>& remembered_home() {
    static std::optional<std::filesystem::path> home;
    return home;
}

void set_if_unset(const char* variable, const std::filesystem::path& value) {
    const char* current = std::getenv(variable);
    if (current && *current) return;
    ::setenv(variable, value.c_str(), 1);
}

}  // namespace

Status use_program_home(const std::filesystem::path& data_folder) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    std::error_code error;
    std::filesystem::path stand_in = std::filesystem::absolute(git_folders(data_folder).home, error);
    if (error) stand_in = git_folders(data_folder).home;
    std::string text = stand_in.string();
    if (auto nul = text.find('\0'); nul != std::string::npos)
        return fail(fmt::format("nul byte found in provided data at position: {}", nul));
    std::filesystem::path real = home;
    if (real == stand_in) return {};
    remembered_home() = real;
    set_if_unset("XDG_CONFIG_HOME", real / ".config");
    set_if_unset("XDG_DATA_HOME", real / ".local" / "share");
    set_if_unset("XDG_STATE_HOME", real / ".local" / "state");
    set_if_unset("XDG_CACHE_HOME", real / ".cache");
    ::setenv("HOME", text.c_str(), 1);
    return {};
}

std::optional<std::filesystem::path> real_home() {
    if (remembered_home()) return remembered_home();
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::nullopt;
    return std::filesystem::path(home);
}

}  // namespace morvik::gitconfig
