#include "gitconfig/program_home.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "support/temp_dir.hpp"

namespace morvik::gitconfig {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "(unset)";
}

// Changes the process environment, so it runs in a child process of its own.
void point_home_at_the_data_folder(const std::filesystem::path& data, const std::filesystem::path& home) {
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("XDG_DATA_HOME", "/elsewhere/data", 1);
    ::unsetenv("XDG_STATE_HOME");
    ::unsetenv("XDG_CACHE_HOME");
    if (!use_program_home(data)) std::_Exit(2);
    bool ok = variable("HOME") == (data / "git" / "home").string() && real_home() == home &&
              variable("XDG_CONFIG_HOME") == (home / ".config").string() &&
              variable("XDG_DATA_HOME") == "/elsewhere/data" &&
              variable("XDG_STATE_HOME") == (home / ".local" / "state").string() &&
              variable("XDG_CACHE_HOME") == (home / ".cache").string();
    if (!ok)
        std::cerr << "HOME=" << variable("HOME") << " XDG_CONFIG_HOME=" << variable("XDG_CONFIG_HOME")
                  << "\n";
    std::_Exit(ok ? 0 : 1);
}

TEST(ProgramHome, HomePointsAtTheDataFolderAndTheRealHomeIsRemembered) {
    test::TempDir data;
    test::TempDir home;
    EXPECT_EXIT(point_home_at_the_data_folder(data.path(), home.path()), ::testing::ExitedWithCode(0), "");
}

TEST(ProgramHome, WithoutAProgramHomeTheRealHomeIsHome) {
    const char* home = std::getenv("HOME");
    if (!home) GTEST_SKIP() << "HOME is not set";
    EXPECT_EQ(real_home(), std::filesystem::path(home));
}

}  // namespace
}  // namespace morvik::gitconfig
