// Cherry-pick and revert, replayed with git; their authors and committers, and their refusals.
#include "git/changes/pick_commit.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "git/change_fixtures.hpp"
#include "support/replay.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::first_line;
using test::ReplayCopy;
using test::repo_state;
using test::TempRepo;

// main with two commits; "topic" from main~1 adds topic.txt with an author of its own, then
// adds file2.txt, which main also added.
TempRepo picking_repo() {
    auto repo = TempRepo::with_commits(2);
    repo.git({"switch", "-q", "-c", "topic", "main~1"});
    repo.write("topic.txt", "topic\n");
    repo.git({"add", "topic.txt"});
    // The -c options and the date give this commit an author and a time unlike those of the
    // caller, so a pick that replaced them would be noticed.
    repo.git({"-c", "user.name=Tia Topic", "-c", "user.email=tia@example.com", "commit", "-q", "-m",
              "Add topic", "-m", "With a body.", "--date=2001-02-03T04:05:06Z"});
    // main's file2.txt has other text, so picking this commit conflicts, while picking topic~1
    // doesn't.
    repo.write("file2.txt", "topic\n");
    repo.commit_all("topic adds file2");
    repo.git({"switch", "-q", "main"});
    return repo;
}

std::string id_of(const TempRepo& repo, const std::string& revision) {
    return first_line(repo.git({"rev-parse", revision}));
}

TEST(PickCommit, PicksAndRevertsReplayWithGit) {
    struct Case {
        std::string name;
        bool pick;
        std::string revision;
        // Optional setup; nullptr leaves the repository on main.
        std::function<void(const TempRepo&)> before;
        std::string message;  // its start, before the new commit's id
    };
    const Case cases[] = {
        {"a pick onto the branch", true, "topic~1", nullptr, "Cherry-picked {} \"Add topic\" onto main as "},
        {"a revert on the branch", false, "main", nullptr, "Reverted {} \"commit 2\" on main as "},
        {"a pick onto a detached HEAD", true, "topic~1",
         [](const TempRepo& r) {
             r.git({"switch", "-q", "--detach", "main"});
         },
         "Cherry-picked {} \"Add topic\" onto HEAD as "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = picking_repo();
        if (c.before) c.before(repo);
        // Resolved before the change, because "main" names the new commit once the revert has been
        // made.
        const std::string chosen = id_of(repo, c.revision);
        ReplayCopy copy(repo.path());
        // Passes only eight digits, so the id has to be resolved from its abbreviation. The spaces
        // around the name must be trimmed, as the expected command has plain user.name=Ada.
        auto done = c.pick ? pick_commit(repo.path_text(), chosen.substr(0, 8), " Ada ", "ada@example.com")
                           : revert(repo.path_text(), chosen.substr(0, 8), "Ada", "ada@example.com");
        ASSERT_TRUE(done.has_value()) << done.error();
        std::string expected = c.message;
        // The message shows seven digits of the chosen commit, then seven of the new one, which
        // HEAD points at by now.
        expected.replace(expected.find("{}"), 2, chosen.substr(0, 7));
        EXPECT_EQ(done->message, expected + id_of(repo, "HEAD").substr(0, 7) + ".");
        const std::string verb = c.pick ? "cherry-pick " : "revert --no-edit ";
        // Twelve digits, more than were passed in, so the command must be built from the resolved
        // commit and not from the caller's text.
        EXPECT_EQ(done->commands,
                  std::vector<std::string>{"git -c user.name=Ada -c user.email=ada@example.com " + verb +
                                           chosen.substr(0, 12)});
        // The copy was made after the setup but before the change, so running the reported command
        // there must lead to the same state, with HEAD detached too.
        EXPECT_EQ(copy.replay(done->commands), repo_state(repo.path()));
        EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
    }
}

TEST(PickCommit, APickKeepsItsAuthorAndARevertIsTheCallers) {
    auto repo = picking_repo();
    ASSERT_TRUE(pick_commit(repo.path_text(), id_of(repo, "topic~1"), "Ada", "ada@example.com").has_value());
    // Author name, email and time stay those of the original: 981173106 is 2001-02-03 04:05:06
    // UTC, the date set in picking_repo. The committer is the caller, and the body of the message
    // survives.
    EXPECT_EQ(repo.git({"log", "-1", "--format=%an <%ae> %at|%cn <%ce>|%B"}),
              "Tia Topic <tia@example.com> 981173106|Ada <ada@example.com>|Add topic\n\nWith a body.\n\n");
    // Kept now because the revert moves HEAD, and the revert's message must quote this id in full.
    const std::string picked = id_of(repo, "HEAD");
    ASSERT_TRUE(revert(repo.path_text(), picked, "Ada", "ada@example.com").has_value());
    // A revert is a new change, so the caller is author as well as committer.
    EXPECT_EQ(repo.git({"log", "-1", "--format=%an <%ae>|%cn <%ce>|%B"}),
              "Ada <ada@example.com>|Ada <ada@example.com>|Revert \"Add topic\"\n\nThis reverts commit " +
                  picked + ".\n\n");
    EXPECT_EQ(first_line(repo.git({"reflog", "-1", "--format=%gs", "main"})), "the revert");
}

// Cases with an empty revision pass an id that doesn't exist. The blank identity case does so too
// and still expects the identity error, which fixes the order of the two checks.
TEST(PickCommit, RefusalsChangeNothing) {
    struct Case {
        std::string name;
        std::function<void(const TempRepo&)> before;
        bool pick;
        std::string revision;  // empty: the id text is "nope"
        std::string name_given;
        std::string error;  // "{}" stands for the chosen commit's 7 digits
    };
    const Case cases[] = {
        {"a conflicting pick", nullptr, true, "topic", "Ada",
         "the cherry-pick would conflict in file2.txt: that needs the conflict picker (merge.md), which "
         "isn't "
         "built yet. Nothing changed."},
        {"a pick HEAD already has", nullptr, true, "main", "Ada",
         "Nothing to commit: HEAD already has these changes. Nothing changed."},
        {"a merge commit picked",
         [](const TempRepo& r) {
             // --no-ff gives HEAD two parents, so there is no single parent to compare it with.
             r.git({"merge", "-q", "--no-ff", "-m", "merge topic~1", "topic~1"});
         },
         true, "HEAD", "Ada",
         "{} is a merge commit: picking one needs choosing which parent to compare with, which isn't "
         "supported "
         "yet"},
        {"a merge commit reverted",
         [](const TempRepo& r) {
             r.git({"merge", "-q", "--no-ff", "-m", "merge topic~1", "topic~1"});
         },
         false, "HEAD", "Ada",
         "{} is a merge commit: reverting one needs choosing which parent to compare with, which isn't "
         "supported yet"},
        {"a blank identity before the id", nullptr, true, "", "  ",
         "no commit identity: set a name and email on the profile"},
        {"an unknown id", nullptr, false, "", "Ada", "no such commit"},
        {"a merge in progress", [](const TempRepo& r) { test::start_conflicted_merge(r); }, true, "HEAD~1",
         "Ada", "another operation (merge, rebase, …) is in progress"},
        {"local changes in the way", [](const TempRepo& r) { r.write("topic.txt", "mine\n"); }, true,
         "topic~1", "Ada",
         "your local changes would be overwritten by the cherry-pick: topic.txt — commit them first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = picking_repo();
        if (c.before) c.before(repo);
        const std::string id = c.revision.empty() ? "nope" : id_of(repo, c.revision);
        // Refs and state are both read after the case's setup, so the final comparisons catch only
        // what the refused call changed.
        const std::string refs = repo.git({"for-each-ref"});
        const std::string before = repo_state(repo.path());
        auto done = c.pick ? pick_commit(repo.path_text(), id, c.name_given, "ada@example.com")
                           : revert(repo.path_text(), id, c.name_given, "ada@example.com");
        ASSERT_FALSE(done.has_value());
        std::string error = c.error;
        // Errors without the placeholder stay as written; for the others the id is known only now,
        // after the setup has made its commit.
        if (auto at = error.find("{}"); at != std::string::npos) error.replace(at, 2, id.substr(0, 7));
        EXPECT_EQ(done.error(), error);
        EXPECT_EQ(repo_state(repo.path()), before);
        EXPECT_EQ(repo.git({"for-each-ref"}), refs);
    }
}

}  // namespace
}  // namespace morvik::git
