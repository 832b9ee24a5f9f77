/*
 * Checks which value a repository ends up with when its own entry, its project and its profile may
 * each set one. levels_library turns a Levels value into a small library, and the cases pass that
 * library with a repository id to repository_auth, merge_commit_for or repository_layers. The
 * first two answer values taken from the nearest level that sets them, while the third answers
 * pointers into the library. The tests therefore change the library's entries in place and finish
 * adding to its vectors before taking addresses.
 */
#include "library/inherited_settings.hpp"

#include <gtest/gtest.h>

#include "library_fixtures.hpp"

namespace morvik::library {
namespace {

using namespace test;

// One profile "p" (key /profile-key, agent on, always merge commits), its project "j", and the
// repository "r" of project "j"; each case sets what the levels hold.
struct Levels {
    // An empty optional means the level sets nothing here; false is a set value and stops the
    // search.
    std::optional<std::string> project_key;
    std::optional<bool> project_agent;
    std::optional<std::string> repo_key;
    std::optional<bool> repo_agent;
};

// The project is created as "j" whatever project_id says. Passing "gone" or std::nullopt therefore
// leaves a project with its settings in the library that the repository does not reach.
Library levels_library(const Levels& levels, std::optional<std::string> project_id = "j") {
    Library library;
    Profile p = profile("p");
    p.ssh_key_path = "/profile-key";
    p.use_agent = true;
    library.profiles.push_back(p);
    Project j = project("j", "p");
    j.ssh_key_path = levels.project_key;
    j.use_agent = levels.project_agent;
    library.projects.push_back(j);
    RepoEntry r = repo("r", "p", std::move(project_id), "/src/r");
    r.ssh_key_path = levels.repo_key;
    r.use_agent = levels.repo_agent;
    library.repos.push_back(r);
    return library;
}

// Key and agent are not looked up separately. With /profile-key and agent on in the profile, a
// repository that sets only its agent gets no key at all, and one that sets only /repo-key gets
// agent false.
TEST(RepositoryAuth, TheFirstLevelThatSetsEitherHalfSuppliesBoth) {
    const struct {
        const char* what;
        Levels levels;
        RepositoryAuth auth;
    } cases[] = {
        {"nothing below the profile", {}, {"/profile-key", true}},
        {"repository sets only the agent",
         {std::nullopt, std::nullopt, std::nullopt, true},
         {std::nullopt, true}},
        {"repository sets only a key",
         {std::nullopt, std::nullopt, "/repo-key", std::nullopt},
         {"/repo-key", false}},
        {"repository agent false", {"/project-key", true, std::nullopt, false}, {std::nullopt, false}},
        {"project sets only agent false",
         {std::nullopt, false, std::nullopt, std::nullopt},
         {std::nullopt, false}},
        {"project sets only a key",
         {"/project-key", std::nullopt, std::nullopt, std::nullopt},
         {"/project-key", false}},
        {"project pair", {"/project-key", true, std::nullopt, std::nullopt}, {"/project-key", true}},
        {"repository over project", {"/project-key", true, "/repo-key", true}, {"/repo-key", true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(repository_auth(levels_library(c.levels), "r"), c.auth);
    }
}

TEST(RepositoryAuth, AMissingProjectFallsThroughToTheProfileAndAnUnknownIdHasNone) {
    // The project holds /project-key and agent false, so the profile's pair in the answer proves
    // that "j" was not used.
    Library library = levels_library({"/project-key", false, std::nullopt, std::nullopt}, "gone");
    EXPECT_EQ(repository_auth(library, "r"), (RepositoryAuth{"/profile-key", true}));
    EXPECT_EQ(repository_auth(library, "unknown"), std::nullopt);

    // A known repository with neither project nor profile gets an empty pair with the agent off,
    // which differs from the std::nullopt of an unknown id.
    library.repos[0].profile_id = "gone too";
    EXPECT_EQ(repository_auth(library, "r"), (RepositoryAuth{std::nullopt, false}));
}

TEST(RepositoryAuth, TakesTheProjectByIdWhateverItsProfile) {
    Library library = levels_library({"/project-key", true, std::nullopt, std::nullopt});
    library.profiles.push_back(profile("other"));
    // The repository stays in profile "p" while its project now names "other". Only project_id
    // links the two, so the project's pair still applies.
    library.projects[0].profile_id = "other";
    EXPECT_EQ(repository_auth(library, "r"), (RepositoryAuth{"/project-key", true}));
}

TEST(MergeCommitFor, TakesRepositoryThenProjectThenProfile) {
    const struct {
        const char* what;
        // Optional here, so that an explicit false can beat a true from a weaker level.
        std::optional<bool> project, repo;
        bool profile;
        std::optional<std::string> project_id;
        bool result;
    } cases[] = {
        {"profile true applies", std::nullopt, std::nullopt, true, "j", true},
        {"profile false", std::nullopt, std::nullopt, false, "j", false},
        {"repository false overrides the profile", std::nullopt, false, true, "j", false},
        {"project true over profile false", true, std::nullopt, false, "j", true},
        {"repository true over project false", false, true, false, "j", true},
        {"a missing project falls through", false, std::nullopt, true, "gone", true},
        {"no project", true, std::nullopt, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Library library = levels_library({}, c.project_id);
        library.profiles[0].always_merge_commit = c.profile;
        library.projects[0].always_merge_commit = c.project;
        library.repos[0].always_merge_commit = c.repo;
        EXPECT_EQ(merge_commit_for(library, "r"), c.result);
    }
    // The profile says true, so a false below comes from the failed lookup and not from a stored
    // setting.
    Library library = levels_library({});
    library.profiles[0].always_merge_commit = true;
    EXPECT_FALSE(merge_commit_for(library, "unknown"));
    library.repos[0].profile_id = "gone";
    EXPECT_FALSE(merge_commit_for(library, "r"));
}

TEST(RepositoryLayers, ListsTheLayersWeakestFirst) {
    Library library = levels_library({});
    // This must come before the addresses in the table are taken, because growing the vector can
    // move the profiles.
    library.profiles.push_back(profile("other"));
    library.projects[0].profile_id = "other";  // still the repository's project
    GitSettingsLayer base;
    base.values["autocrlf"] = "true";

    const struct {
        const char* what;
        std::optional<std::string> project_id;
        std::string profile_id;
        std::string repo_id;
        // Compared by address, so a copy of a layer with equal content would not match.
        std::vector<const GitSettingsLayer*> layers;
    } cases[] = {
        {"all five",
         "j",
         "p",
         "r",
         {&base, &library.git, &library.profiles[0].git, &library.projects[0].git, &library.repos[0].git}},
        {"no project",
         std::nullopt,
         "p",
         "r",
         {&base, &library.git, &library.profiles[0].git, &library.repos[0].git}},
        {"missing project",
         "gone",
         "p",
         "r",
         {&base, &library.git, &library.profiles[0].git, &library.repos[0].git}},
        {"missing profile",
         "j",
         "gone",
         "r",
         {&base, &library.git, &library.projects[0].git, &library.repos[0].git}},
        {"unknown repository", "j", "p", "unknown", {&base, &library.git}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning the ids in place leaves the layers where they are, so the pointers in the
        // table stay valid.
        library.repos[0].project_id = c.project_id;
        library.repos[0].profile_id = c.profile_id;
        EXPECT_EQ(repository_layers(base, library, c.repo_id), c.layers);
    }
}

TEST(InheritedSettings, TakeTheFirstEntryWithTheId) {
    Library library = levels_library({std::nullopt, std::nullopt, "/first", std::nullopt});
    // A copy with the same id "r" but other values, so the answers show which of the two entries
    // was read.
    RepoEntry second = library.repos[0];
    second.ssh_key_path = "/second";
    second.always_merge_commit = true;
    library.repos.push_back(second);
    EXPECT_EQ(repository_auth(library, "r")->ssh_key_path, "/first");
    EXPECT_FALSE(merge_commit_for(library, "r"));
    // The last layer is the strongest, the repository's own. The temporary base lives until the
    // end of this statement, and its pointer is not looked at.
    EXPECT_EQ(repository_layers({}, library, "r").back(), &library.repos[0].git);
}

}  // namespace
}  // namespace morvik::library
