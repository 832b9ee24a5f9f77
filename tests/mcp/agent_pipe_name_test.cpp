/*
 * Checks how a user name and a data folder become the name of the agent pipe. The two are
 * normalised into one key, the key is hashed to 64 bits, and the hash is written as hex digits
 * after a fixed prefix. The tests fix each stage with exact values, because programs that derive
 * the name separately meet only if they get the same one. The user comes from the process
 * environment, so tests of the full name set it first.
 */
#include "mcp/agent_pipe_name.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace morvik::mcp;

namespace {

// A null pointer removes the variable, so with one argument USER is unset and cannot step in. The
// change holds for the whole process and outlasts the test.
void set_user(const char* username, const char* user = nullptr) {
    username ? setenv("USERNAME", username, 1) : unsetenv("USERNAME");
    user ? setenv("USER", user, 1) : unsetenv("USER");
}

}  // namespace

TEST(AgentPipeName, HashesWithFnv1a64) {
    // With no bytes to fold in, the hash stays at its starting value.
    EXPECT_EQ(fnv1a_64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a_64("foobar"), 0x85944171f73967e8ULL);
}

TEST(AgentPipeName, HashesTheUserAndTheNormalisedFolder) {
    // The key is the user, a line feed and the folder, both in lower case. In the folder, slashes
    // become backslashes and those at the end are cut, so "/" and "\" leave nothing. A trailing
    // space in the user name is kept, and a byte that is not UTF-8 is replaced, not dropped.
    const struct {
        std::string user, folder, key;
    } cases[] = {
        {"Sam", "C:\\Data\\", std::string("sam\nc:\\data")},
        {"", "C:\\Data\\", "\nc:\\data"},
        {"Sam", "C:\\", "sam\nc:"},
        {"Sam", "\\", "sam\n"},
        {"Sam", "", "sam\n"},
        {"Sam ", "/", "sam \n"},
        {"Sam", "/home/Sam/.local/share/dev.brisvandell.morvik/",
         "sam\n\\home\\sam\\.local\\share\\dev.brisvandell.morvik"},
        {"Sam", "C:/a\\\\\\", "sam\nc:\\a"},
        {"\xCE\xA3\xCE\x91\xCE\xA3", "/\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3",
         "\xCF\x83\xCE\xB1\xCF\x82\n\\\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},
        {"Sam", "/d\xFF", "sam\n\\d\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user + " | " + c.folder);
        EXPECT_EQ(agent_pipe_key(c.user, c.folder), c.key);
    }
    // Three letters, one line feed and the seven characters of "c:\data" make 11.
    EXPECT_EQ(agent_pipe_key("Sam", "C:\\Data\\").size(), 11u);
}

TEST(AgentPipeName, OneFolderGivesOneNameHoweverItIsWritten) {
    set_user("Sam");
    const std::string name = agent_pipe_name("C:/Users/Sam/AppData/Roaming/dev.brisvandell.morvik/");
    EXPECT_EQ(name, "morvik-mcp-69d1380a3f24530f");
    EXPECT_EQ(agent_pipe_name("c:\\users\\sam\\appdata\\roaming\\dev.brisvandell.morvik"), name);
    EXPECT_EQ(agent_pipe_name("C:\\USERS\\SAM\\APPDATA\\ROAMING\\DEV.BRISVANDELL.MORVIK\\\\\\"), name);
    // The case of the user name does not matter, but its trailing space does, as the check further
    // down shows.
    set_user("SAM");
    EXPECT_EQ(agent_pipe_name("C:/Users/Sam/AppData/Roaming/dev.brisvandell.morvik/"), name);
    EXPECT_NE(agent_pipe_name("C:/Users/Sam/AppData/Roaming/dev.brisvandell.morvik2"), name);
    set_user("Sam ");
    EXPECT_NE(agent_pipe_name("C:/Users/Sam/AppData/Roaming/dev.brisvandell.morvik/"), name);
    set_user("Kim");
    EXPECT_NE(agent_pipe_name("C:/Users/Sam/AppData/Roaming/dev.brisvandell.morvik/"), name);
}

TEST(AgentPipeName, HasSixteenDigitsWithLeadingZeros) {
    set_user("Sam");
    EXPECT_EQ(agent_pipe_name("C:\\Data\\"), "morvik-mcp-1bea60e6dee1ae15");
    EXPECT_EQ(agent_pipe_name("C:\\"), "morvik-mcp-606ee3ff49461a8b");
    // This hash begins with a zero, so without padding the name would have 15 digits. The length
    // of 27 is the prefix of 11 characters plus 16 digits.
    EXPECT_EQ(agent_pipe_name("\\"), "morvik-mcp-097b7b18bf9420a2");
    EXPECT_EQ(agent_pipe_name("\\").size(), 27u);
}

TEST(AgentPipeName, TakesUsernameElseUserElseNothing) {
    // USERNAME wins when both are set. In the last row it is set but unreadable, and USER is not
    // tried in its place: the name is the same as with neither variable.
    const struct {
        const char* username;
        const char* user;
        std::string name;
    } cases[] = {
        {"Sam", "root", "morvik-mcp-1bea60e6dee1ae15"},
        {nullptr, "Sam", "morvik-mcp-1bea60e6dee1ae15"},
        {nullptr, nullptr, "morvik-mcp-fb7b082ae3efc71c"},
        {"S\xFF", "Sam", "morvik-mcp-fb7b082ae3efc71c"},  // not UTF-8: the empty name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_user(c.username, c.user);
        EXPECT_EQ(agent_pipe_name("C:\\Data\\"), c.name);
    }
}
