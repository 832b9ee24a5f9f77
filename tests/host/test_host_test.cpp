/*
 * Sends real HTTP requests with curl to a headless host on the loopback address and compares
 * status codes, headers and bodies with exact expectations. The fixture gives every test a fresh
 * data folder, host and token, and each test first requires a non-zero port, showing the host's
 * log otherwise. Command calls go through the curl helper, which splits the status from the body;
 * the event stream and the page call the program directly because they need its raw output.
 * Together the tests cover which addresses need the token, how errors are worded and what a
 * command leaves in the data folder.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/json_record.hpp"
#include "shell/start_theme.hpp"
#include "support/run_program.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {
namespace {

// Status code and body of one curl request.
std::pair<std::string, std::string> curl(std::vector<std::string> args) {
    // The -w format makes curl print a newline and the status code after the body, so a reply of
    // null arrives as "null", a newline and "200".
    std::vector<std::string> argv = {"curl", "-s", "--max-time", "20", "-w", "\n%{http_code}"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto run = run_program(argv);
    // The last newline is the one curl added, so a body with newlines of its own is still split at
    // the right place.
    auto cut = run.out.rfind('\n');
    // Without any newline curl never wrote its status line; the empty status then fails the
    // caller's comparison while the output is kept for the message.
    if (cut == std::string::npos) return {"", run.out};
    return {run.out.substr(cut + 1), run.out.substr(0, cut)};
}

// The members depend on their order: the data folder's path comes from the temporary folder, the
// host from both and the token from the host. They are destroyed in reverse, so the host goes
// before the folder it writes to.
class TestHost : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path data_dir = dir / "data";
    RunningHost host{data_dir, dir / "host.log"};
    const std::string token = host.token();
    std::string url(const std::string& path) const {
        return fmt::format("http://127.0.0.1:{}{}", host.port(), path);
    }
};

TEST_F(TestHost, AnswersAppInfoToACallerWithTheToken) {
    ASSERT_NE(host.port(), 0) << host.log();
    auto [status, body] =
        curl({"-X", "POST", "-H", "X-Morvik-Token: " + token, url("/invoke/app_info"), "-d", "{}"});
    EXPECT_EQ(status, "200");
    auto expected = json::Value::object();
    expected.add("name", json::Value::from_string("Morvik"));
    expected.add("version", json::Value::from_string("0.2.0"));
    expected.add("identifier", json::Value::from_string("dev.brisvandell.morvik"));
    expected.add("data_dir", json::Value::from_string(data_dir.string()));
    expected.add("debug_build", json::Value::from_bool(false));
    // The body is compared as text, so key order and spacing count as much as the values.
    EXPECT_EQ(body, json::write_json(expected, json::Layout::Compact));
    // The test never creates this folder itself; it exists because the host was started with its
    // path.
    EXPECT_TRUE(std::filesystem::is_directory(data_dir));
}

TEST_F(TestHost, RefusesCallsWithoutTheRightToken) {
    ASSERT_NE(host.port(), 0) << host.log();
    // In order: no token at all, the right token with one character too many in the header, a
    // wrong token in the query, and the event stream without a token.
    const std::vector<std::vector<std::string>> refused = {
        {"-X", "POST", url("/invoke/app_info"), "-d", "{}"},
        {"-X", "POST", "-H", "X-Morvik-Token: " + token + "x", url("/invoke/app_info"), "-d", "{}"},
        {"-X", "POST", url("/invoke/app_info?token=nope"), "-d", "{}"},
        {url("/events")},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(args.back());
        auto [status, body] = curl(args);
        EXPECT_EQ(status, "401");
        EXPECT_EQ(body, R"("a valid token is required")");
    }
    // The same call with the right token in the query succeeds, which shows that the refusals
    // above came from the token and not from the request.
    auto [status, body] = curl({"-X", "POST", url("/invoke/app_info?token=" + token), "-d", "{}"});
    EXPECT_EQ(status, "200");
}

TEST_F(TestHost, AnswersErrorsWithAFailureStatus) {
    ASSERT_NE(host.port(), 0) << host.log();
    const std::string with_token = "?token=" + token;
    // The first two names show that lookup is case-sensitive and that %20 is decoded but not
    // trimmed, hence the two spaces in the reply. The last two separate valid JSON that lacks a
    // key from JSON that breaks off after one character.
    const struct {
        std::string path, body, reply;
    } cases[] = {
        {"/invoke/App_info", "{}", R"("Command App_info not found")"},
        {"/invoke/%20app_info", "{}", R"("Command  app_info not found")"},
        {"/invoke/read_text_file", "{}",
         R"("invalid args `path` for command `read_text_file`: command read_text_file missing required key path")"},
        {"/invoke/read_text_file", "{",
         R"("the request body is not JSON: EOF while parsing an object at line 1 column 1")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto [status, body] = curl({"-X", "POST", url(c.path + with_token), "-d", c.body});
        EXPECT_EQ(status, "400");
        EXPECT_EQ(body, c.reply);
    }
}

TEST_F(TestHost, KeepsThePagesThemeInItsDataFolderAsTheWindowDoes) {
    ASSERT_NE(host.port(), 0) << host.log();
    // The cases run in order against one data folder. Both refused ones expect the light
    // background that the first case stored, so a refusal must leave the saved theme alone, and
    // the last case shows that it can still change.
    const struct {
        const char* body;
        const char* status;
        const char* reply;
        const char* background;  // of the window's next start
    } cases[] = {
        {R"({"theme":"light"})", "200", "null", shell::light_background},
        {R"({"theme":"sepia"})", "400", R"("unknown theme sepia: use light or dark")",
         shell::light_background},
        {R"({})", "400",
         R"("invalid args `theme` for command `plugin:window|set_theme`: command plugin:window|set_theme missing required key theme")",
         shell::light_background},
        {R"({"theme":"dark"})", "200", "null", shell::dark_background},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // The command name contains a pipe, which is written %7C in the address; the error text
        // above shows it decoded.
        auto [status, body] = curl({"-X", "POST", "-H", "X-Morvik-Token: " + token,
                                    url("/invoke/plugin:window%7Cset_theme"), "-d", c.body});
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(body, c.reply);
        EXPECT_STREQ(shell::start_background(data_dir), c.background);
    }
}

TEST_F(TestHost, ServesTheEventStreamBehindTheToken) {
    ASSERT_NE(host.port(), 0) << host.log();
    // The stream stays open; curl gives up after a second with what it got.
    auto run = run_program({"curl", "-s", "-N", "--max-time", "1", url("/events?token=" + token)});
    // The match is exact, so nothing but the greeting may arrive within that second. In an event
    // stream a line starting with a colon is a comment, and retry sets the reconnection delay in
    // milliseconds.
    EXPECT_EQ(run.out, ": connected\n\nretry: 500\n\n");
}

TEST_F(TestHost, ServesTheEmbeddedFrontEndWithItsPolicyToABrowserWithoutTheToken) {
    ASSERT_NE(host.port(), 0) << host.log();
    for (const char* path : {"/", "/settings/", "/index.html"}) {
        SCOPED_TRACE(path);
        // The option -D with "-" writes the response headers to standard output ahead of the body,
        // so one string can be searched for both.
        auto run = run_program({"curl", "-s", "--max-time", "20", "-D", "-", url(path)});
        EXPECT_NE(run.out.find("HTTP/1.1 200 OK"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Content-Type: text/html"), std::string::npos);
        // The search stops at the start of the script hash, as its value depends on the script's
        // content.
        EXPECT_NE(run.out.find("Content-Security-Policy: default-src 'self'; script-src 'self' 'sha256-"),
                  std::string::npos);
        EXPECT_NE(run.out.find("<div id=\"app\"></div>"), std::string::npos);
    }
    // Loading the page needs no token, but that opens nothing else: a command without one is still
    // refused.
    auto [status, body] = curl({"-X", "POST", url("/invoke/app_info"), "-d", "{}"});
    EXPECT_EQ(status, "401");
}

}  // namespace
}  // namespace morvik::test
