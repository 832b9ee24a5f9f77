// The practice commands: the status before and after, one library entry however often it is
// built, and the "Practice" profile found by its exact name.
#include "commands/app/practice_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "commands/app_state_fixture.hpp"
#include "commands/dispatch/guarded_operation.hpp"
#include "jobs/job_registry.hpp"
#include "library/library_profiles.hpp"
#include "support/temp_dir.hpp"

namespace morvik::commands {
namespace {

using test::state_in;
using test::TempDir;
namespace fs = std::filesystem;

// The second build has to find the entry of the first and answer the same id, instead of adding
// another repository or profile.
TEST(PracticeCommands, BuildingTwiceKeepsOneEntryInANewPracticeProfile) {
    TempDir data;
    auto state = state_in(data.path());
    // Differs from "Practice" in case only. If the lookup ignored case, this profile would be
    // reused and the count of two below would be one.
    ASSERT_TRUE(library::create_profile(**state->library.lock(), "practice", "#000").has_value());
    const std::string folder = (data.path() / "practice" / "recipe-book").string();
    auto before = practice_status(*state);
    // Asking for the status already gives the path where the repository will be, with no folder
    // and no library entry yet.
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->path, folder);
    EXPECT_FALSE(before->exists);
    EXPECT_EQ(before->repo_id, std::nullopt);

    auto first = build_practice_repository(*state);
    ASSERT_TRUE(first.has_value()) << first.error();
    auto second = build_practice_repository(*state);
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_EQ(second->repo_id, first->repo_id);
    ASSERT_EQ(second->library.repos.size(), 1u);
    ASSERT_EQ(second->library.profiles.size(), 2u);  // "practice" does not count
    // The new profile is appended after "practice", so it is the last one.
    const auto& profile = second->library.profiles.back();
    EXPECT_EQ(profile.name, "Practice");
    EXPECT_EQ(profile.color, "#a6e3a1");
    EXPECT_EQ(profile.author_name, "Robin Example");
    EXPECT_EQ(second->library.repos.front().profile_id, profile.id);
    auto after = practice_status(*state);
    EXPECT_TRUE(after->exists);
    EXPECT_EQ(after->repo_id, first->repo_id);
}

// The profile starts with another colour and no author. Both must survive the build, which fills
// in its own values only for a profile it creates itself.
TEST(PracticeCommands, AnExistingPracticeProfileIsReusedAsItIs) {
    TempDir data;
    auto state = state_in(data.path());
    ASSERT_TRUE(library::create_profile(**state->library.lock(), "Practice", "#123456").has_value());
    auto built = build_practice_repository(*state);
    ASSERT_TRUE(built.has_value()) << built.error();
    ASSERT_EQ(built->library.profiles.size(), 1u);
    EXPECT_EQ(built->library.profiles.front().color, "#123456");
    EXPECT_EQ(built->library.profiles.front().author_name, std::nullopt);
    // The id in the answer is that of the library entry, so a caller can look the repository up
    // with it.
    EXPECT_EQ(built->library.repos.front().id, built->repo_id);
}

TEST(PracticeCommands, ABusyPracticeFolderIsNotBuilt) {
    TempDir data;
    auto state = state_in(data.path());
    const std::string folder = (data.path() / "practice" / "recipe-book").string();
    // Held in a variable until the end of the test, so the folder still counts as busy when the
    // build asks for it.
    auto claim = RepositoryClaim::take(*state->jobs, folder);
    ASSERT_TRUE(claim.has_value());
    EXPECT_EQ(build_practice_repository(*state).error(), "a job is already running for " + folder);
    // Not even the parent folder exists, so the claim is checked before anything is created on
    // disk.
    EXPECT_FALSE(fs::exists(data.path() / "practice"));
}

}  // namespace
}  // namespace morvik::commands
