#include "core/log_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace morvik;

TEST(LogFolder, IsLogsInTheDataFolderArgument) {
    unsetenv("XDG_STATE_HOME");
    unsetenv("HOME");
    EXPECT_EQ(log_folder("/data/morvik"), std::filesystem::path("/data/morvik/logs"));
    EXPECT_EQ(log_folder("relative/data"), std::filesystem::path("relative/data/logs"));
}

TEST(LogFolder, IsInTheStateFolderWithoutADataFolderArgument) {
    setenv("HOME", "/home/sam", 1);
    setenv("XDG_STATE_HOME", "/xdg", 1);
    EXPECT_EQ(log_folder(std::nullopt), std::filesystem::path("/xdg/dev.brisvandell.morvik/logs"));
    setenv("XDG_STATE_HOME", "relative", 1);
    EXPECT_EQ(log_folder(std::nullopt),
              std::filesystem::path("/home/sam/.local/state/dev.brisvandell.morvik/logs"));
    unsetenv("HOME");
    EXPECT_EQ(log_folder(std::nullopt).error(), "neither XDG_STATE_HOME nor HOME names an absolute folder");
}
