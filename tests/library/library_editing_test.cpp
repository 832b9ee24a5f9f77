/*
 * Checks the operations that edit a Library in memory: creating, changing, moving and deleting its
 * profiles, projects and repositories, and setting their overrides and git settings. Most cases
 * start from the two_profiles fixture, call one operation and read the entry back by its index. An
 * operation reports success or an error text through its result, and the library passed in is
 * changed directly. The table near the end runs the refusals, where the text shows which check
 * came first and the library must equal a fresh fixture. The fixture has to give equal content on
 * each call for that comparison to hold.
 */
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "library/library_git_settings.hpp"
#include "library/library_overrides.hpp"
#include "library/library_profiles.hpp"
#include "library/library_projects.hpp"
#include "library/library_repositories.hpp"
#include "library_fixtures.hpp"

namespace morvik::library {
namespace {

using namespace test;

// regex_match must cover the whole string, so extra characters fail. The third group starts with
// the version digit 4 and the fourth with 8, 9, a or b for the variant; upper-case hex digits are
// refused.
bool is_v4_uuid(const std::string& id) {
    static const std::regex form{"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"};
    return std::regex_match(id, form);
}

TEST(CreateProfile, AppendsATrimmedProfileWithAFreshIdAndNothingSet) {
    Library library = two_profiles();
    // Trimming covers Unicode blanks: the no-break space in front and the tab behind go, while the
    // ideographic space between the words stays. The colour is stored without a check.
    ASSERT_TRUE(create_profile(library, "\u00a0 Side\u3000project \t", "not a colour").has_value());
    ASSERT_TRUE(create_profile(library, "Side\u3000project", "#000").has_value());  // names may repeat
    ASSERT_EQ(library.profiles.size(), 4u);
    // Taken after both creations, since a further append could move the profiles and leave the
    // reference dangling.
    const Profile& made = library.profiles[2];
    EXPECT_TRUE(is_v4_uuid(made.id)) << made.id;
    // The two profiles share a name, so the id is what tells them apart.
    EXPECT_NE(made.id, library.profiles[3].id);
    EXPECT_EQ(made.name, "Side\u3000project");
    EXPECT_EQ(made.color, "not a colour");
    EXPECT_EQ(made.ssh_key_path, std::nullopt);
    EXPECT_FALSE(made.use_agent);
    EXPECT_EQ(made.author_name, std::nullopt);
    EXPECT_EQ(made.author_email, std::nullopt);
    EXPECT_FALSE(made.always_merge_commit);
    EXPECT_TRUE(made.git.empty());
}

TEST(UpdateProfile, SetsNameColourKeyPathAndAgent) {
    Library library = two_profiles();
    // Name and key path are treated differently: " Hobby " is trimmed, but the path may really
    // contain blanks at its ends.
    ASSERT_TRUE(update_profile(library, "p2", " Hobby ", "#fff", "  /keys/my key  ", true).has_value());
    const Profile& p = library.profiles[1];
    EXPECT_EQ(p.name, "Hobby");
    EXPECT_EQ(p.color, "#fff");
    EXPECT_EQ(p.ssh_key_path, "  /keys/my key  ");  // a key path keeps its blanks
    EXPECT_TRUE(p.use_agent);

    // A path of blanks alone counts as no key and clears the one stored above, just as an absent
    // path leaves the key unset.
    ASSERT_TRUE(update_profile(library, "p2", "Hobby", "#fff", " \t", false).has_value());
    EXPECT_EQ(library.profiles[1].ssh_key_path, std::nullopt);
    ASSERT_TRUE(update_profile(library, "p2", "Hobby", "#fff", std::nullopt, false).has_value());
    EXPECT_EQ(library.profiles[1].ssh_key_path, std::nullopt);
}

TEST(SetProfileIdentity, TrimsAndClearsWhatIsAbsentOrBlank) {
    Library library = two_profiles();
    // Tabs and line ends are trimmed as well as spaces.
    ASSERT_TRUE(set_profile_identity(library, "p1", " Ada Lovelace ", "\tada@example.org\n").has_value());
    EXPECT_EQ(library.profiles[0].author_name, "Ada Lovelace");
    EXPECT_EQ(library.profiles[0].author_email, "ada@example.org");
    // Name and address are cleared by different input, one blank and one absent, and both end as
    // std::nullopt rather than as an empty string.
    ASSERT_TRUE(set_profile_identity(library, "p1", "   ", std::nullopt).has_value());
    EXPECT_EQ(library.profiles[0].author_name, std::nullopt);
    EXPECT_EQ(library.profiles[0].author_email, std::nullopt);
}

// Deleting cascades by profile: j1, r1 and r2 go with p1, while p2 keeps j2 and r3. A repository
// outside any project, such as r2, is removed too.
TEST(DeleteProfile, RemovesItsProjectsAndRepositoriesOnly) {
    Library library = two_profiles();
    ASSERT_TRUE(delete_profile(library, "p1").has_value());
    ASSERT_EQ(library.profiles.size(), 1u);
    EXPECT_EQ(library.profiles[0].id, "p2");
    ASSERT_EQ(library.projects.size(), 1u);
    EXPECT_EQ(library.projects[0].id, "j2");
    ASSERT_EQ(library.repos.size(), 1u);
    EXPECT_EQ(library.repos[0].id, "r3");
}

TEST(CreateProject, AppendsAProjectOfTheProfile) {
    Library library = two_profiles();
    ASSERT_TRUE(create_project(library, "p2", " Web ").has_value());
    ASSERT_EQ(library.projects.size(), 3u);
    const Project& made = library.projects.back();
    EXPECT_TRUE(is_v4_uuid(made.id)) << made.id;
    EXPECT_EQ(made.profile_id, "p2");
    EXPECT_EQ(made.name, "Web");
    // A new project leaves its overrides unset rather than false, so its repositories go on
    // inheriting from the profile.
    EXPECT_EQ(made.ssh_key_path, std::nullopt);
    EXPECT_EQ(made.use_agent, std::nullopt);
    EXPECT_EQ(made.always_merge_commit, std::nullopt);
    EXPECT_TRUE(made.git.empty());
}

TEST(RenameAndDeleteProject, RenameTrimsAndDeleteKeepsTheRepositoriesInTheProfile) {
    Library library = two_profiles();
    ASSERT_TRUE(rename_project(library, "j1", "  Kit ").has_value());
    EXPECT_EQ(library.projects[0].name, "Kit");
    ASSERT_TRUE(delete_project(library, "j1").has_value());
    ASSERT_EQ(library.projects.size(), 1u);
    // Unlike deleting a profile, deleting a project removes no repository. r1 stays in p1 and
    // loses its project_id, which would otherwise name a project that is gone.
    EXPECT_EQ(library.repos[0].profile_id, "p1");
    EXPECT_EQ(library.repos[0].project_id, std::nullopt);
}

TEST(MoveProject, MovesTheProjectWithItsRepositories) {
    Library library = two_profiles();
    // With its fixture path, r1 would clash with a repository of p2 and the move would be refused,
    // as the "move_project clash" case shows. Another path clears the way.
    library.repos[0].path = "/src/c";
    ASSERT_TRUE(move_project(library, "j1", "p2").has_value());
    EXPECT_EQ(library.projects[0].profile_id, "p2");
    EXPECT_EQ(library.repos[0].profile_id, "p2");
    // The repository follows its project into the new profile, so both profile_id fields change
    // together and project_id stays.
    EXPECT_EQ(library.repos[0].project_id, "j1");
    EXPECT_EQ(library.repos[1].profile_id, "p1");  // r2 was not in the project

    // A full copy, to show that moving a project to the profile it is in succeeds without touching
    // anything. Its own repositories must not count as a clash there.
    Library unchanged = library;
    ASSERT_TRUE(move_project(library, "j1", "p2").has_value());  // where it is already
    EXPECT_EQ(library, unchanged);
}

TEST(MoveRepository, SetsProfileAndProjectOrTakesItOutOfItsProject) {
    Library library = two_profiles();
    // Without a project the repository stays directly under the profile. Naming the profile it is
    // already in is no clash with itself.
    ASSERT_TRUE(move_repository(library, "r1", "p1", std::nullopt).has_value());
    EXPECT_EQ(library.repos[0].project_id, std::nullopt);
    // j2 belongs to p2, which is required: the refusal table shows that p2 together with j1 is
    // answered with "no such project".
    ASSERT_TRUE(move_repository(library, "r2", "p2", "j2").has_value());
    EXPECT_EQ(library.repos[1].profile_id, "p2");
    EXPECT_EQ(library.repos[1].project_id, "j2");
}

TEST(Overrides, SetAndClearAuthAndMergeCommit) {
    Library library = two_profiles();
    // The key path keeps its blanks here as well, and false is stored as an override of its own,
    // not as unset.
    ASSERT_TRUE(set_project_auth(library, "j1", " /k ", false).has_value());
    EXPECT_EQ(library.projects[0].ssh_key_path, " /k ");
    EXPECT_EQ(library.projects[0].use_agent, false);
    // An empty path clears the key and std::nullopt clears the agent, so the project inherits both
    // again. The call sets the two together; neither is left as it was.
    ASSERT_TRUE(set_project_auth(library, "j1", "", std::nullopt).has_value());
    EXPECT_EQ(library.projects[0].ssh_key_path, std::nullopt);
    EXPECT_EQ(library.projects[0].use_agent, std::nullopt);

    ASSERT_TRUE(set_repository_auth(library, "r2", "/key", true).has_value());
    EXPECT_EQ(library.repos[1].ssh_key_path, "/key");
    EXPECT_EQ(library.repos[1].use_agent, true);

    // The level is chosen by name, "repo" or "project", and the id is then looked up among the
    // entries of that level.
    ASSERT_TRUE(set_merge_commit(library, "repo", "r2", false).has_value());
    EXPECT_EQ(library.repos[1].always_merge_commit, false);
    ASSERT_TRUE(set_merge_commit(library, "project", "j2", true).has_value());
    EXPECT_EQ(library.projects[1].always_merge_commit, true);
    // std::nullopt removes the override, which differs from storing false: the profile's choice
    // counts again.
    ASSERT_TRUE(set_merge_commit(library, "project", "j2", std::nullopt).has_value());
    EXPECT_EQ(library.projects[1].always_merge_commit, std::nullopt);
}

TEST(SetGitSettings, ReplacesTheWholeLayerOfTheLevel) {
    Library library = two_profiles();
    // The old layer holds a value and a raw key that the new one lacks. Both must be gone
    // afterwards, since a merge would keep them.
    GitSettingsLayer old;
    old.values["autocrlf"] = "input";
    old.raw["core.editor"] = "vim";
    library.repos[1].git = old;

    GitSettingsLayer layer;
    // The blanks around the value are there for validation to strip.
    layer.values["fetch_prune"] = " true ";
    ASSERT_TRUE(set_git_settings(library, "repo", "r2", layer).has_value());
    GitSettingsLayer cleaned;
    cleaned.values["fetch_prune"] = "true";  // what validation cleaned is stored
    EXPECT_EQ(library.repos[1].git, cleaned);

    ASSERT_TRUE(set_git_settings(library, "profile", "p2", layer).has_value());
    EXPECT_EQ(library.profiles[1].git, cleaned);
    ASSERT_TRUE(set_git_settings(library, "project", "j1", layer).has_value());
    EXPECT_EQ(library.projects[0].git, cleaned);
    // The program level has a single layer and needs no id, so a meaningless id and an absent one
    // are both accepted.
    ASSERT_TRUE(set_git_settings(library, "morvik", "any id at all", layer).has_value());
    EXPECT_EQ(library.git, cleaned);
    // An empty layer is how a level is reset, because the stored layer is replaced as a whole.
    ASSERT_TRUE(set_git_settings(library, "morvik", std::nullopt, GitSettingsLayer{}).has_value());
    EXPECT_TRUE(library.git.empty());
}

TEST(TrustFolder, AddsTheCleanedFolderOnce) {
    Library library;
    library.git.values["fetch_prune"] = "true";
    // The outer blanks go first, then both trailing separators, which leaves C:\Work\repo. The
    // second call cleans to the same text and adds nothing.
    ASSERT_TRUE(trust_folder(library, "  C:\\Work\\repo\\/ ").has_value());
    ASSERT_TRUE(trust_folder(library, "C:\\Work\\repo").has_value());
    ASSERT_TRUE(trust_folder(library, "c:\\work\\repo\\").has_value());  // other letter case: another entry
    // count looks without inserting, while operator[] on the map would create the entry it is
    // meant to find.
    ASSERT_EQ(library.git.lists.count("trusted_folders"), 1u);
    const auto& trusted = library.git.lists.at("trusted_folders");
    EXPECT_EQ(trusted.mode, gitconfig::ListMode::Add);
    EXPECT_EQ(trusted.entries, (std::vector<std::string>{"C:\\Work\\repo", "c:\\work\\repo"}));
    EXPECT_EQ(library.git.values.at("fetch_prune"), "true");  // the rest of the layer stays

    // The stored entry is cleaned too: "/srv/a  " becomes "/srv/a", which equals the cleaned new
    // folder, so the list keeps one entry. The Replace mode survives, although a list that
    // trust_folder starts itself gets Add.
    library.git.lists["trusted_folders"] = {gitconfig::ListMode::Replace, {"/srv/a  "}};
    ASSERT_TRUE(trust_folder(library, "/srv/a/").has_value());  // listed once its blanks go
    EXPECT_EQ(library.git.lists.at("trusted_folders"),
              (gitconfig::ListValue{gitconfig::ListMode::Replace, {"/srv/a"}}));
}

// Every refusal, in the order the checks run; nothing changes.
TEST(LibraryEdits, RefuseWithTheFirstFailingCheckAndChangeNothing) {
    using Edit = std::function<Status(Library&)>;
    // Two layers that fail validation in different ways: this one names a setting that does not
    // exist, the other a real setting that is refused below the program level.
    GitSettingsLayer unknown;
    unknown.values["no_such_setting"] = "1";
    GitSettingsLayer trusted;
    trusted.lists["trusted_folders"] = {gitconfig::ListMode::Add, {"/srv"}};
    const struct {
        const char* what;
        // The lambdas that use the two layers above capture them by reference, which works because
        // the layers outlive the loop that runs the edits.
        Edit edit;
        // The text of the first failing check. Several cases break more than one rule to fix the
        // order: a blank name with the unknown id "zz" answers the name error, and the level
        // "Bogus" with an unknown setting answers the setting error.
        std::string error;
    } cases[] = {
        {"create_profile blank", [](Library& l) { return create_profile(l, " \u2003 ", "#f00"); },
         "name must not be empty"},
        {"update_profile blank, unknown",
         [](Library& l) { return update_profile(l, "zz", "", "", {}, false); }, "name must not be empty"},
        {"update_profile unknown", [](Library& l) { return update_profile(l, "zz", "n", "", {}, false); },
         "no such profile"},
        {"set_profile_identity unknown", [](Library& l) { return set_profile_identity(l, "zz", "a", "b"); },
         "no such profile"},
        {"delete_profile unknown", [](Library& l) { return delete_profile(l, "zz"); }, "no such profile"},
        {"create_project blank, unknown", [](Library& l) { return create_project(l, "zz", "  "); },
         "name must not be empty"},
        {"create_project unknown", [](Library& l) { return create_project(l, "zz", "n"); },
         "no such profile"},
        {"rename_project blank, unknown", [](Library& l) { return rename_project(l, "zz", ""); },
         "name must not be empty"},
        {"rename_project unknown", [](Library& l) { return rename_project(l, "zz", "n"); },
         "no such project"},
        {"delete_project unknown", [](Library& l) { return delete_project(l, "zz"); }, "no such project"},
        {"move_project unknown", [](Library& l) { return move_project(l, "zz", "zz"); }, "no such project"},
        {"move_project unknown profile", [](Library& l) { return move_project(l, "j1", "zz"); },
         "no such profile"},
        {"move_project clash", [](Library& l) { return move_project(l, "j1", "p2"); },
         "this repository is already in this profile"},
        {"move_repository unknown", [](Library& l) { return move_repository(l, "zz", "zz", "zz"); },
         "no such repository"},
        {"move_repository unknown profile", [](Library& l) { return move_repository(l, "r1", "zz", "zz"); },
         "no such profile"},
        {"move_repository project of another profile",
         [](Library& l) { return move_repository(l, "r2", "p2", "j1"); }, "no such project"},
        {"move_repository clash", [](Library& l) { return move_repository(l, "r1", "p2", std::nullopt); },
         "this repository is already in this profile"},
        {"set_project_auth unknown", [](Library& l) { return set_project_auth(l, "zz", "/k", true); },
         "no such project"},
        {"set_repository_auth unknown", [](Library& l) { return set_repository_auth(l, "zz", "/k", true); },
         "no such repository"},
        {"set_merge_commit unknown repo", [](Library& l) { return set_merge_commit(l, "repo", "zz", true); },
         "no such repository"},
        {"set_merge_commit unknown project",
         [](Library& l) { return set_merge_commit(l, "project", "r1", true); }, "no such project"},
        {"set_merge_commit profile", [](Library& l) { return set_merge_commit(l, "profile", "p1", true); },
         "unknown level: profile"},
        {"set_git_settings invalid before level",
         [&](Library& l) { return set_git_settings(l, "Bogus", std::nullopt, unknown); },
         "unknown setting: no_such_setting"},
        {"set_git_settings program-only",
         [&](Library& l) { return set_git_settings(l, "profile", "p1", trusted); },
         "trusted_folders is set at the Morvik level only"},
        {"set_git_settings repo without id",
         [](Library& l) { return set_git_settings(l, "repo", std::nullopt, {}); }, "no such repository"},
        {"set_git_settings unknown profile",
         [](Library& l) { return set_git_settings(l, "profile", "zz", {}); }, "no such profile"},
        {"set_git_settings unknown project",
         [](Library& l) { return set_git_settings(l, "project", "zz", {}); }, "no such project"},
        {"set_git_settings unknown level", [](Library& l) { return set_git_settings(l, "Morvik", "p1", {}); },
         "unknown level: Morvik"},
        {"trust_folder separators only", [](Library& l) { return trust_folder(l, " \\/\\ "); },
         "path must not be empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh library per case, so that an edit which wrongly changed something cannot affect
        // the next one.
        Library library = two_profiles();
        auto done = c.edit(library);
        // Must come before error() is read, which has meaning on a failure only. ASSERT leaves the
        // whole test, so later cases do not run after a failure here.
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), c.error);
        // Compares the complete library, so a change made before the refusal shows up wherever it
        // was made.
        EXPECT_EQ(library, two_profiles());
    }
}

TEST(TrustFolder, AnswersTheValidationOfTheWholeProgramLevel) {
    Library library;
    // Written straight into the map, past set_git_settings, which would have refused it.
    library.git.values["autocrlf"] = "sometimes";  // stored by hand, never validated
    auto trusted = trust_folder(library, "/srv");
    ASSERT_FALSE(trusted.has_value());
    // The folder itself is acceptable, but the error is about autocrlf: the whole layer is
    // validated with the folder added, so one bad stored value blocks the edit.
    EXPECT_EQ(trusted.error(), "autocrlf must be one of true, input, false");
    // The layer is stored after validation succeeds, so the refused folder leaves no trace, not
    // even an empty list.
    EXPECT_EQ(library.git.lists.count("trusted_folders"), 0u);
}

}  // namespace
}  // namespace morvik::library
