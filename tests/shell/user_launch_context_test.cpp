/*
 * Checks that programs launched for the user get the user's own HOME although this process has
 * switched to another; a child process does the work and reports through its exit code.
 */
#include "shell/user_launch_context.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gitconfig/program_home.hpp"
#include "support/temp_dir.hpp"

namespace morvik::shell {
namespace {

// Changes the process environment, so it runs in a child process of its own.
void launch_with_the_program_home(const std::filesystem::path& data) {
    ::setenv("HOME", "/home/me", 1);
    if (!gitconfig::use_program_home(data)) std::_Exit(2);
    // If HOME had not changed, the comparison below would pass without proving anything.
    if (std::string(std::getenv("HOME")) == "/home/me") std::_Exit(3);
    auto context = user_launch_context();
    char** environment = g_app_launch_context_get_environment(context.get());
    const char* home = g_environ_getenv(environment, "HOME");
    bool ok = home && std::string(home) == "/home/me";
    g_strfreev(environment);
    // Only 0 passes; 1 means the launch context carried a wrong or missing HOME.
    std::_Exit(ok ? 0 : 1);
}

TEST(UserLaunchContext, ProgramsStartWithTheUsersOwnHome) {
    test::TempDir data;
    EXPECT_EXIT(launch_with_the_program_home(data.path()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morvik::shell
