/*
 * Checks where the agent socket is placed and which folder may hold it. A path is built from the
 * runtime folder and the pipe name and refused if it is too long for a socket address. A private
 * folder is created if missing, or accepted if it is a real folder of this user with mode 0700.
 * Otherwise an error names the folder and the reason.
 */
#include "mcp/agent_socket_path.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.hpp"

using namespace morvik;
namespace fs = std::filesystem;

TEST(AgentSocketPath, LivesInTheRuntimeFolder) {
    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(mcp::agent_socket_path("morvik-mcp-1bea60e6dee1ae15"),
              fs::path("/run/user/1000/morvik-mcp-1bea60e6dee1ae15"));

    // 101 characters of folder, a slash and a 27-character name make 129, more than the 108 bytes
    // that a Linux socket address has for its path.
    const std::string deep = "/" + std::string(100, 'r');
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    auto too_long = mcp::agent_socket_path("morvik-mcp-1bea60e6dee1ae15");
    ASSERT_FALSE(too_long.has_value());
    EXPECT_EQ(too_long.error(),
              "agent endpoint path is too long: '" + deep + "/morvik-mcp-1bea60e6dee1ae15'");
}

TEST(AgentSocketPath, MakesItsOwnFolderPrivate) {
    test::TempDir temp;
    ::umask(022);
    const auto folder = temp / "morvik-1000";
    ASSERT_EQ(mcp::private_socket_folder(folder), folder);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask 07777 takes in the setuid, setgid and sticky bits, so the mode has to be exactly
    // 0700.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(mcp::private_socket_folder(folder), folder);  // and takes it again
}

TEST(AgentSocketPath, RefusesAFolderOthersCouldReach) {
    test::TempDir temp;
    fs::create_directory(temp / "open");
    fs::permissions(temp / "open", fs::perms(0755));
    test::write_file(temp / "file", "x");
    // The target of the link has the right mode and owner, so it is the link itself that is
    // refused.
    fs::create_directory(temp / "elsewhere");
    fs::permissions(temp / "elsewhere", fs::perms(0700));
    fs::create_directory_symlink(temp / "elsewhere", temp / "link");
    // In the last row the parent is missing: one level is created, not a whole path.
    const struct {
        fs::path folder;
        std::string error;
    } cases[] = {
        {temp / "open", "refusing '" + (temp / "open").string() + "': its mode is 0755, not 0700"},
        {temp / "file", "refusing '" + (temp / "file").string() + "': it is not a folder"},
        {temp / "link", "refusing '" + (temp / "link").string() + "': it is not a folder"},
        {temp / "no" / "x",
         "cannot create '" + (temp / "no" / "x").string() + "': No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        auto folder = mcp::private_socket_folder(c.folder);
        ASSERT_FALSE(folder.has_value());
        EXPECT_EQ(folder.error(), c.error);
    }
}

TEST(AgentSocketPath, RefusesAnotherUsersFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    test::TempDir temp;
    const auto folder = temp / "theirs";
    fs::create_directory(folder);
    // The mode is right, so the owner is the one thing left to refuse.
    fs::permissions(folder, fs::perms(0700));
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    auto refused = mcp::private_socket_folder(folder);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "refusing '" + folder.string() + "': it belongs to another user");
}
