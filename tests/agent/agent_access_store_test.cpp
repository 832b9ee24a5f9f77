// Loading and saving agent-access.json on disk, with the log lines they write.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "access_fixtures.hpp"
#include "agent/agent_access_file.hpp"
#include "core/clock.hpp"
#include "core/logging.hpp"
#include "source_dir.hpp"
#include "support/temp_dir.hpp"

namespace morvik::agent {
namespace {

using namespace test;
using morvik::test::read_file;
using morvik::test::TempDir;
using morvik::test::write_file;
namespace fs = std::filesystem;

// A data folder whose log lines go to logs/Morvik.log.
class AgentAccessStore : public ::testing::Test {
protected:
    // Every test has a folder of its own, so its log starts out absent. If logging cannot be set
    // up, the fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(configure_logging(dir / "logs").has_value()); }
    // A log file that was never created reads as empty, so "nothing was logged" can be checked
    // without knowing when the file is made.
    std::string log() const {
        return fs::exists(dir / "logs/Morvik.log") ? read_file(dir / "logs/Morvik.log") : "";
    }
    // Bare names, sorted because directory iteration has no defined order. Comparing the full list
    // also exposes leftovers such as a temporary file.
    std::vector<fs::path> files() const {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename() != "logs") names.push_back(entry.path().filename());
        std::ranges::sort(names);
        return names;
    }

    // Must stay declared before path, which is built from it; members are initialized in
    // declaration order.
    TempDir dir;
    fs::path path = dir / "agent-access.json";
};

// Fills the program, repository and session sections with differing modes, so that losing one of
// them in a save and load shows up as inequality.
AgentAccess some_rules() {
    AgentAccess access;
    access.morvik = {{"read", allow}};
    access.repos["r1"] = {{"push", ask}};
    access.sessions["s1"] = RememberedSession{"Claude", std::nullopt, 1, 2, {{"r1", {{"push", allow}}}}};
    return access;
}

// A file that does not exist is a normal state and not a fault: nothing is logged, and loading
// does not create the file.
TEST_F(AgentAccessStore, AMissingFileIsTheEmptyRecordWithoutAWord) {
    EXPECT_EQ(load_agent_access(path), AgentAccess{});
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(files().empty());
}

// Falling back to the empty record closes every repository instead of guessing at rules. The cause
// in the log line is the same text read_agent_access gives for that input.
TEST_F(AgentAccessStore, AFileThatCannotBeParsedIsLoggedAndGivesTheEmptyRecord) {
    const struct {
        std::string text, cause;
    } cases[] = {
        {"5", "invalid type: integer `5`, expected struct AgentAccess at line 1 column 1"},
        {"{} x", "trailing characters at line 1 column 4"},
        {R"({"sessions": {"s": {"label": "a", "first_seen": 1}}})",
         "missing field `last_seen` at line 1 column 50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write_file(path, c.text);
        // The log keeps growing over the cases, so the earlier text is cut off and each case is
        // matched only against what its own load wrote.
        std::string before = log();
        EXPECT_EQ(load_agent_access(path), AgentAccess{});
        std::string line = log().substr(before.size());
        EXPECT_NE(
            line.find(fmt::format("][morvik_lib::agent_access][WARN] {} is unreadable ({}): no repository is "
                                  "open to agents\n",
                                  path.string(), c.cause)),
            std::string::npos)
            << line;
        EXPECT_EQ(read_file(path), c.text);  // left for the user until a save
    }
}

// Starts from text already in the written form, so the saved file must equal it byte for byte.
TEST_F(AgentAccessStore, SavesPrettyJsonThatLoadsBack) {
    const std::string stored =
        read_file(fs::path(MORVIK_SOURCE_DIR) / "tests/agent/fixtures/written_form.json");
    auto access = read_agent_access(stored);
    ASSERT_TRUE(access.has_value()) << access.error();
    ASSERT_TRUE(save_agent_access(*access, path).has_value());
    EXPECT_EQ(read_file(path), stored);
    EXPECT_EQ(load_agent_access(path), *access);

    // The file now on disk is readable, so this save replaces it outright. The single name left in
    // the folder shows that neither a temporary file nor a moved copy stays behind.
    ASSERT_TRUE(save_agent_access(AgentAccess{}, path).has_value());
    EXPECT_EQ(read_file(path),
              "{\n  \"morvik\": {},\n  \"profiles\": {},\n  \"projects\": {},\n  \"repos\": {},\n  "
              "\"sessions\": {}\n}");
    EXPECT_EQ(files(), (std::vector<fs::path>{"agent-access.json"}));
    EXPECT_EQ(log(), "");
}

// The move has to come before the write, or the user's text would be overwritten and lost.
TEST_F(AgentAccessStore, SavingMovesAnUnreadableFileAsideFirst) {
    // Fixes the time so the suffix is predictable: it is the clock's seconds since the epoch,
    // 1718000000. The clock is declared before the override, so it outlives it.
    ManualClock clock{std::chrono::system_clock::time_point{std::chrono::seconds{1718000000}}};
    ClockOverride use{clock};
    write_file(path, "{\"morvik\": {\"read\": \"Allow\"}}");
    ASSERT_EQ(load_agent_access(path), AgentAccess{});
    ASSERT_TRUE(save_agent_access(some_rules(), path).has_value());

    EXPECT_EQ(files(),
              (std::vector<fs::path>{"agent-access.json", "agent-access.json.unreadable-1718000000"}));
    EXPECT_EQ(read_file(dir / "agent-access.json.unreadable-1718000000"),
              "{\"morvik\": {\"read\": \"Allow\"}}");
    EXPECT_EQ(load_agent_access(path), some_rules());
    EXPECT_NE(log().find(fmt::format("[WARN] moved the unreadable {} aside to {}.unreadable-1718000000\n",
                                     path.string(), path.string())),
              std::string::npos)
        << log();

    // Another unreadable file in the same second gets a name of its own; a readable one is replaced.
    write_file(path, "");
    // No load comes before this save, so saving looks at the file on disk by itself. The empty
    // text counts as unreadable and is moved to the name ending in "-2"; the next save finds
    // readable JSON and moves nothing.
    ASSERT_TRUE(save_agent_access(AgentAccess{}, path).has_value());
    ASSERT_TRUE(save_agent_access(some_rules(), path).has_value());
    EXPECT_EQ(files(), (std::vector<fs::path>{"agent-access.json", "agent-access.json.unreadable-1718000000",
                                              "agent-access.json.unreadable-1718000000-2"}));
    EXPECT_EQ(read_file(dir / "agent-access.json.unreadable-1718000000-2"), "");
}

// Saving does not create the missing folder. The message names the temporary file beside the
// target, and rfind with position 0 tests only the beginning, because the cause after the colon
// comes from the system.
TEST_F(AgentAccessStore, ASaveThatFailsAnswersTheWritersText) {
    fs::path nowhere = dir / "missing" / "agent-access.json";
    auto saved = save_agent_access(some_rules(), nowhere);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(
        saved.error().rfind(
            fmt::format("could not create {}: ", (dir / "missing" / ".agent-access.json.tmp").string()), 0),
        0u)
        << saved.error();
}

}  // namespace
}  // namespace morvik::agent
