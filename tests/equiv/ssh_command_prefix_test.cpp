#include "equiv/ssh_command_prefix.hpp"

#include <gtest/gtest.h>

#include "equiv/git_command_line.hpp"
#include "support/run_program.hpp"

using morvik::equiv::git_command_line;
using morvik::equiv::ssh_command_prefix;

TEST(SshCommandPrefix, IsEmptyWithTheAgentOrWithoutAKey) {
    EXPECT_EQ(ssh_command_prefix(std::nullopt, false), "");
    EXPECT_EQ(ssh_command_prefix(std::nullopt, true), "");
    EXPECT_EQ(ssh_command_prefix("/home/a/.ssh/id_ed25519", true), "");
}

TEST(SshCommandPrefix, NamesTheKeyWithForwardSlashesAndQuotesTwice) {
    const struct {
        std::string key, prefix;
    } cases[] = {
        {"C:\\keys\\id_ed25519", "GIT_SSH_COMMAND='ssh -i C:/keys/id_ed25519 -o IdentitiesOnly=yes' "},
        {"/home/a/.ssh/id_rsa", "GIT_SSH_COMMAND='ssh -i /home/a/.ssh/id_rsa -o IdentitiesOnly=yes' "},
        {"/path with blank/key",
         "GIT_SSH_COMMAND='ssh -i '\\''/path with blank/key'\\'' -o IdentitiesOnly=yes' "},
        {"~/.ssh/id", "GIT_SSH_COMMAND='ssh -i '\\''~/.ssh/id'\\'' -o IdentitiesOnly=yes' "},
        {"/k/\xff", "GIT_SSH_COMMAND='ssh -i '\\''/k/\xEF\xBF\xBD'\\'' -o IdentitiesOnly=yes' "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ssh_command_prefix(c.key, false), c.prefix);
    }
    EXPECT_EQ(ssh_command_prefix("C:\\keys\\id_ed25519", false) + git_command_line({"fetch", "origin"}),
              "GIT_SSH_COMMAND='ssh -i C:/keys/id_ed25519 -o IdentitiesOnly=yes' git fetch origin");
}

// The prefix in front of a command that prints what it received: first the variable as the command
// sees it, then the words a second shell splits the variable's value into (as git does with it).
TEST(SshCommandPrefix, SurvivesBothShellsWithAKeyPathThatHasBlanksAndQuotes) {
    const struct {
        std::string key, value;
    } cases[] = {
        {"/path with blank/key", "ssh -i '/path with blank/key' -o IdentitiesOnly=yes"},
        {"/it's/a key", "ssh -i '/it'\\''s/a key' -o IdentitiesOnly=yes"},
        {"/plain/id_ed25519", "ssh -i /plain/id_ed25519 -o IdentitiesOnly=yes"},
        {"~/x y", "ssh -i '~/x y' -o IdentitiesOnly=yes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::string line = ssh_command_prefix(c.key, false) +
                           "sh -c 'printf \"%s\\n\" \"$GIT_SSH_COMMAND\"; eval \"set -- $GIT_SSH_COMMAND\"; "
                           "printf \"[%s]\\n\" \"$@\"'";
        auto run = morvik::test::run_program({"/bin/sh", "-c", line});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out, c.value + "\n[ssh]\n[-i]\n[" + c.key + "]\n[-o]\n[IdentitiesOnly=yes]\n");
    }
}
