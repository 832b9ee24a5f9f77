// The setup step's agent access steps: load, prune against the loaded library, save when changed.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "agent/agent_access_file.hpp"
#include "app/app_state.hpp"
#include "folder_app.hpp"
#include "library/library_file.hpp"
#include "startup/app_setup.hpp"
#include "support/temp_dir.hpp"

namespace morvik::startup {
namespace {

using morvik::test::read_file;
using morvik::test::TempDir;
using morvik::test::write_file;
namespace fs = std::filesystem;

// The temporary folder holds a library whose only repository is r1, and it is also the app's data
// folder, so a rule for another id has no repository to belong to.
class SetupAgentAccess : public ::testing::Test {
protected:
    void SetUp() override {
        library::Library library;
        library::Profile work;
        work.id = "p1";
        work.name = "Work";
        library.profiles.push_back(work);
        library::RepoEntry api;
        api.id = "r1";
        api.profile_id = "p1";
        api.name = "api";
        api.path = "/w/api";
        library.repos.push_back(api);
        // The library has to be on disk before a test calls app_setup, which prunes against what
        // it loads.
        ASSERT_TRUE(library::save_library(library, dir / "library.json").has_value());
    }

    // Copies the rules out of the shared state; the temporary from lock() lives until the return
    // value is built. When no state is registered the answer is an empty rule set.
    agent::AgentAccess live_rules() {
        auto state = app.registry().find<app::AppState>();
        if (!state) return {};
        return **state->agent_access.lock();
    }

    // Declared first because path and app are both initialised from it.
    TempDir dir;
    fs::path path = dir / "agent-access.json";
    FolderApp app{dir.path()};
};

constexpr std::string_view rules_for_r1_and_gone = R"({"repos": {"r1": "read", "gone": "push"}})";

TEST_F(SetupAgentAccess, PrunesRulesOfRepositoriesNoLongerInTheLibraryAndSavesThem) {
    write_file(path, std::string(rules_for_r1_and_gone));
    auto setup = app_setup(app);
    ASSERT_TRUE(setup.has_value()) << setup.error();

    // The pruned rules must agree in memory and on disk: gone is dropped, r1 keeps read.
    agent::AgentAccess expected = *agent::read_agent_access(R"({"repos": {"r1": "read"}})");
    EXPECT_EQ(live_rules(), expected);
    EXPECT_EQ(agent::load_agent_access(path), expected);
    EXPECT_EQ(read_file(path).back(), '}');
}

TEST_F(SetupAgentAccess, LeavesFilesAloneWhenNothingWasPruned) {
    ASSERT_TRUE(app_setup(app).has_value());
    EXPECT_FALSE(fs::exists(path));  // a missing file stays missing
    EXPECT_EQ(live_rules(), agent::AgentAccess{});

    // A second app brings an empty registry, so this setup loads the file afresh.
    FolderApp again{dir.path()};
    write_file(path, "{\"repos\": {\"r1\": \"Read\"}}");
    ASSERT_TRUE(app_setup(again).has_value());
    EXPECT_EQ(read_file(path),
              "{\"repos\": {\"r1\": \"Read\"}}");  // unreadable: no repository open, file kept
}

TEST_F(SetupAgentAccess, AFailedSaveOfPrunedRulesIsFatal) {
    write_file(path, std::string(rules_for_r1_and_gone));
    fs::create_directory(dir / ".agent-access.json.tmp");  // write_atomic cannot create its temporary file
    auto setup = app_setup(app);
    ASSERT_FALSE(setup.has_value());
    // rfind with position 0 matches only at the start, so this is a prefix test that leaves the
    // system's reason open.
    EXPECT_EQ(setup.error().rfind(
                  fmt::format("could not create {}: ", (dir / ".agent-access.json.tmp").string()), 0),
              0u)
        << setup.error();
    // A failed save must leave the earlier rules as they were, gone included.
    EXPECT_EQ(read_file(path), rules_for_r1_and_gone);
}

}  // namespace
}  // namespace morvik::startup
