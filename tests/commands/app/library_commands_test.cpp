/*
 * Drives the library commands directly against an AppState over a temporary folder and compares
 * three places after each edit: the answer, library.json and the library in memory. An edit also
 * writes git configuration files into a folder and, when it drops ids that agent rules refer to,
 * the agent access file. The tests first cover edits that succeed, then refusals and poisoned
 * locks, and last failures partway through, after which files and memory must be as they were.
 * Rules and entries are seeded in memory only, so the absence of a file on disk proves that a
 * command did not write it.
 */
#include "commands/app/library_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "agent/agent_access_file.hpp"
#include "commands/app_state_fixture.hpp"
#include "git/opening/libgit2_init.hpp"
#include "jobs/job_registry.hpp"
#include "library/library_file.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::commands {
namespace {

using test::read_file;
using test::state_in;
using test::TempDir;
namespace fs = std::filesystem;

// Throws while guard is alive, so the guard is destroyed by unwinding and the lock stays poisoned
// for later callers. The exception is swallowed here to let the test go on.
void poison(auto& locked) {
    try {
        auto guard = locked.lock();
        throw std::runtime_error("a body failed while holding the lock");
    } catch (const std::runtime_error&) {
    }
}

// The first star unwraps what lock() answers and the second reaches the library through the guard.
// The return by value makes a copy, so the lock is free again when the caller compares. The answer
// of lock() is not checked, so this must not be called once the library lock is poisoned.
Library live_library(app::AppState& state) {
    return **state.library.lock();
}

// A live library with profile "p", project "j" of it and repository "r" in the project, and
// agent rules for all three, as a start would have loaded them.
void seed(app::AppState& state) {
    // Assigned to the state directly instead of through commands, which gives fixed ids and leaves
    // library.json and agent-access.json unwritten.
    Library library;
    library.profiles.push_back(
        {"p", "Work", "#fff", std::nullopt, false, std::nullopt, std::nullopt, false, {}});
    library.projects.push_back({"j", "p", "Tools", std::nullopt, std::nullopt, std::nullopt, {}});
    library.repos.push_back(
        {"r", "p", "j", "repo", "/src/repo", std::nullopt, std::nullopt, std::nullopt, {}});
    **state.library.lock() = library;
    // One rule on each level, so a test can tell which of them a removal pruned.
    agent::AgentAccess access;
    access.profiles["p"] = {{"read", agent::Mode::Allow}};
    access.projects["j"] = {{"read", agent::Mode::Allow}};
    access.repos["r"] = {{"fetch", agent::Mode::Allow}};
    **state.agent_access.lock() = access;
}

class LibraryCommands : public ::testing::Test {
protected:
    // The generated configuration is written through libgit2, which the program sets up at start.
    void SetUp() override { git::ensure_libgit2_initialised(); }

    TempDir dir;
    // Must stay below dir, since members are initialised in the order of their declaration and
    // this one reads dir.path().
    std::unique_ptr<app::AppState> state = state_in(dir.path());
    fs::path library_file = dir / "library.json";
    fs::path access_file = dir / "agent-access.json";
    fs::path generated = dir / "git-config";

    // What the answer says is what library.json and the live library hold.
    void expect_stored(const Result<Library>& answer) {
        // A failed ASSERT leaves only this helper, not the test that called it. It still has to
        // come first, because the lines below dereference the answer.
        ASSERT_TRUE(answer.has_value()) << answer.error();
        EXPECT_EQ(read_file(library_file), library::stored_library_text(*answer));
        EXPECT_EQ(live_library(*state), *answer);
    }
};

TEST_F(LibraryCommands, AnEditSavesTheLibraryWritesTheConfigurationAndAnswersTheWholeLibrary) {
    auto empty = get_library(*state);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(library::serialize_library(*empty), R"({"profiles":[],"projects":[],"repos":[]})");
    // Reading an empty library must not create its file.
    EXPECT_FALSE(fs::exists(library_file));

    // The spaces around the name are there to be trimmed: "  Work " is stored as "Work".
    auto made = create_profile(*state, "  Work ", "#a6e3a1");
    expect_stored(made);
    ASSERT_EQ(made->profiles.size(), 1u);
    EXPECT_EQ(made->profiles[0].name, "Work");
    EXPECT_TRUE(fs::is_regular_file(generated / "morvik.gitconfig"));
    EXPECT_FALSE(fs::exists(access_file));  // pruning removed nothing
    EXPECT_EQ(get_library(*state), made);
}

TEST_F(LibraryCommands, ARefusedChangeWritesNothing) {
    auto removed = remove_repository(*state, "nope");
    ASSERT_FALSE(removed.has_value());
    EXPECT_EQ(removed.error(), "no such repository");
    // Both arguments are wrong here, an unknown profile and a blank name. The answer names the
    // blank one, which fixes the order of the two checks.
    auto project = create_project(*state, "nope", " ");
    ASSERT_FALSE(project.has_value());
    EXPECT_EQ(project.error(), "name must not be empty");
    EXPECT_FALSE(fs::exists(library_file));
    EXPECT_FALSE(fs::exists(generated));
}

TEST_F(LibraryCommands, UpdateProfileSetsMergeCommitOnlyWhenGivenAndClearsBlankTexts) {
    auto made = create_profile(*state, "Work", "#fff");
    ASSERT_TRUE(made.has_value());
    std::string id = made->profiles[0].id;
    auto updated =
        update_profile(*state, id, "Work", "#000", "/keys/id", true, "Ada", "ada@example.org", true);
    expect_stored(updated);
    EXPECT_TRUE(updated->profiles[0].always_merge_commit);

    // The blank key path and author name and the missing address all end up as nullopt, while the
    // nullopt in last place means "leave as it is": the flag set to true above survives.
    updated = update_profile(*state, id, " Home ", "#000", "  ", false, "   ", std::nullopt, std::nullopt);
    expect_stored(updated);
    const library::Profile& p = updated->profiles[0];
    EXPECT_EQ(p.name, "Home");
    EXPECT_TRUE(p.always_merge_commit);  // kept
    EXPECT_EQ(p.ssh_key_path, std::nullopt);
    EXPECT_EQ(p.author_name, std::nullopt);
    EXPECT_EQ(p.author_email, std::nullopt);

    // With an empty name and an unknown id the name is reported first; only the next call, with
    // the valid name "n", gets as far as the missing profile.
    auto refused =
        update_profile(*state, "nope", "", "", std::nullopt, false, std::nullopt, std::nullopt, true);
    EXPECT_EQ(refused.error(), "name must not be empty");
    refused = update_profile(*state, "nope", "n", "", std::nullopt, false, std::nullopt, std::nullopt, true);
    EXPECT_EQ(refused.error(), "no such profile");
}

TEST_F(LibraryCommands, AnEditThatDropsRuledIdsPrunesAndSavesAgentAccess) {
    seed(*state);
    // A rename keeps the id "j", so the rules still match and there is nothing to prune.
    auto renamed = rename_project(*state, "j", "Kit");
    expect_stored(renamed);
    EXPECT_FALSE(fs::exists(access_file));  // nothing pruned, nothing written

    // Only the rule of "r" goes. The project it was in still exists, so the rule of "j" has to
    // remain, on disk as in memory.
    auto removed = remove_repository(*state, "r");
    expect_stored(removed);
    EXPECT_TRUE(removed->repos.empty());
    auto stored = agent::load_agent_access(access_file);
    EXPECT_EQ(stored.repos.size(), 0u);
    EXPECT_EQ(stored.projects.size(), 1u);
    EXPECT_EQ(stored, **state->agent_access.lock());

    // The call names just the profile, yet the rule of its project "j" has to go as well.
    auto deleted = delete_profile(*state, "p");
    expect_stored(deleted);
    stored = agent::load_agent_access(access_file);
    EXPECT_TRUE(stored.profiles.empty());
    EXPECT_TRUE(stored.projects.empty());
}

TEST_F(LibraryCommands, SetGitSettingsReachesTheGeneratedConfigurationOfTheRepository) {
    seed(*state);
    gitconfig::GitSettingsLayer layer;
    layer.values["fetch_prune"] = "true";
    auto set = set_git_settings(*state, "repo", "r", layer);
    expect_stored(set);
    // Git itself reads the file back, which shows that the setting fetch_prune was written as the
    // key fetch.prune in a form git accepts. The file is named after the repository id.
    auto prune =
        test::run_git(dir.path(), {"config", "--file", (generated / "r.gitconfig").string(), "fetch.prune"});
    EXPECT_EQ(prune, "true\n");

    auto refused = set_git_settings(*state, "repo", std::nullopt, layer);
    EXPECT_EQ(refused.error(), "no such repository");

    // Trimming and dropping the final slash turn both spellings into "/srv/shared", so the second
    // call adds no second entry.
    auto trusted = trust_folder(*state, " /srv/shared/ ");
    trusted = trust_folder(*state, "/srv/shared");
    expect_stored(trusted);
    EXPECT_EQ(trusted->git.lists.at("trusted_folders").entries, std::vector<std::string>{"/srv/shared"});
}

TEST_F(LibraryCommands, APoisonedLockIsAnsweredAndNothingIsWritten) {
    seed(*state);
    // Removing "r" needs the agent rules too, and their lock must be found unusable before
    // anything is saved or changed in memory.
    poison(state->agent_access);
    auto removed = remove_repository(*state, "r");
    ASSERT_FALSE(removed.has_value());
    EXPECT_EQ(removed.error(), "agent access lock poisoned");
    EXPECT_FALSE(fs::exists(library_file));
    EXPECT_EQ(live_library(*state).repos.size(), 1u);

    // Both locks are poisoned from here on, and the answers name the library's.
    poison(state->library);
    EXPECT_EQ(get_library(*state).error(), "library lock poisoned");
    EXPECT_EQ(create_profile(*state, "Work", "#fff").error(), "library lock poisoned");
}

// An edit answered as failed after library.json was written leaves nothing of itself behind:
// not in the file, not in the generated configuration, not in memory.
TEST_F(LibraryCommands, AFailedGenerationPutsLibraryJsonBack) {
    auto made = create_profile(*state, "Work", "#fff");
    ASSERT_TRUE(made.has_value());
    const std::string before = read_file(library_file);
    // A plain file in place of the folder makes the generation step fail, which comes after
    // library.json has been written.
    fs::remove_all(generated);
    test::write_file(generated, "a file where the folder should be");

    auto refused = create_profile(*state, "Home", "#000");
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().starts_with("could not create " + generated.string() + ": "))
        << refused.error();
    EXPECT_EQ(read_file(library_file), before);
    EXPECT_EQ(live_library(*state), *made);

    // With the obstacle gone the same edit succeeds, so the failed one left no "Home" behind that
    // could get in its way.
    fs::remove(generated);
    expect_stored(create_profile(*state, "Home", "#000"));
}

TEST_F(LibraryCommands, AFailedAgentAccessSavePutsLibraryAndConfigurationBack) {
    seed(*state);
    // The seed wrote no files, so this edit creates the ones that the failed removal must restore.
    auto renamed = rename_project(*state, "j", "Kit");  // library.json and r's files on disk
    ASSERT_TRUE(renamed.has_value());
    const std::string library_before = read_file(library_file);
    const std::string config_before = read_file(generated / "r.gitconfig");
    const auto access_before = **state->agent_access.lock();
    // A directory under the name of the access file makes the final rename of its save fail. The
    // removal below gets that far only because it prunes the rule of "r"; an edit that prunes
    // nothing does not write this file.
    fs::create_directory(access_file);

    auto removed = remove_repository(*state, "r");
    ASSERT_FALSE(removed.has_value());
    EXPECT_TRUE(removed.error().starts_with("could not rename ")) << removed.error();
    EXPECT_EQ(read_file(library_file), library_before);
    // The generated file of "r" has to be back with its old content, although the edit was
    // removing that repository.
    EXPECT_EQ(read_file(generated / "r.gitconfig"), config_before);
    EXPECT_EQ(live_library(*state), *renamed);
    EXPECT_EQ(**state->agent_access.lock(), access_before);
}

}  // namespace
}  // namespace morvik::commands
