// Making and removing tags, replayed with git, with their refusals.
#include "git/changes/tags.hpp"

#include <gtest/gtest.h>

#include "git/change_fixtures.hpp"
#include "support/replay.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::first_line;
using test::ReplayCopy;
using test::repo_state;
using test::run_git;
using test::TempRepo;

// Inputs for make_tag, then the name and the command line expected back. The refusal cases leave
// made and command empty, since no tag comes out of them.
struct TagCase {
    std::string name, at, message, tagger, email;
    std::string made, command;
};

TEST(MakeTag, MakesLightweightAndAnnotatedTagsAsTheirCommandLinesDo) {
    const TagCase cases[] = {
        {" v1 ", " HEAD~1 ", "   ", "", "", "v1", "git tag v1 HEAD~1"},
        {"v2", "main", " First release ", " Ada ", "ada@example.com", "v2",
         "git -c user.name=Ada -c user.email=ada@example.com tag -a v2 -m 'First release' main"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        auto repo = TempRepo::with_commits(2);
        // The copy is taken before the tag exists. Taken afterwards, it would already hold the tag
        // and git would refuse the replayed command.
        ReplayCopy copy(repo.path());
        auto made = make_tag(repo.path_text(), c.name, c.at, c.message, c.tagger, c.email);
        ASSERT_TRUE(made.has_value()) << made.error();
        EXPECT_EQ(*made, c.made);
        // Only the name is handed over in its finished form; place, message and tagger go in as
        // typed. So " HEAD~1 " has to come out as HEAD~1, and a message of three spaces has to
        // give the lightweight form without -a.
        const std::string line = tag_commands(*made, c.at, c.message, c.tagger, c.email);
        EXPECT_EQ(line, c.command);
        copy.replay({line});
        // The type tells the two forms apart: "commit" for a lightweight tag, "tag" for an
        // annotated one. Ids of annotated tags are not compared, because a tag object records its
        // time and the two are made at different moments.
        EXPECT_EQ(run_git(copy.path(), {"cat-file", "-t", c.made}), repo.git({"cat-file", "-t", c.made}));
        // The ^{commit} suffix follows an annotated tag to its commit and leaves a lightweight one
        // where it is, so one check serves both cases.
        EXPECT_EQ(run_git(copy.path(), {"rev-parse", c.made + "^{commit}"}),
                  repo.git({"rev-parse", c.made + "^{commit}"}));
    }
}

TEST(MakeTag, AnAnnotatedTagsMessageEndsInOneNewline) {
    auto repo = TempRepo::with_commits(1);
    ASSERT_TRUE(make_tag(repo.path_text(), "v1", "HEAD", "Notes", "Ada", "ada@example.com").has_value());
    // A tag object's headers end at the first blank line. The cut starts at that "\n\n", so the
    // expected text holds the separator, the message and the newline that "Notes" was passed
    // without.
    EXPECT_EQ(repo.git({"cat-file", "tag", "v1"}).substr(repo.git({"cat-file", "tag", "v1"}).find("\n\n")),
              "\n\nNotes\n");
    EXPECT_EQ(first_line(repo.git({"for-each-ref", "--format=%(taggername) %(taggeremail)", "refs/tags/v1"})),
              "Ada <ada@example.com>");
}

TEST(MakeTag, RefusalsMakeNoTag) {
    auto repo = TempRepo::with_commits(1);
    // v1 sets up the duplicate refusal; the branch named both serves the check after the loop.
    repo.git({"tag", "v1"});
    repo.git({"branch", "both"});
    const std::string path = repo.path_text();
    const struct {
        TagCase c;
        std::string error;
    } cases[] = {
        {{" ", "HEAD", "", "", "", "", ""}, "a tag name must not be empty"},
        {{"-v", "HEAD", "", "", "", "", ""}, "not a valid tag name: -v"},
        {{"v1", "HEAD", "", "", "", "", ""}, "a tag named v1 already exists"},
        {{"v3", "nope", "", "", "", "", ""}, "no such commit"},
        {{"v3", "HEAD", "notes", "Ada", " ", "", ""},
         "no identity for an annotated tag: set a name and email on the profile, or leave the message empty"},
        {{"v3", "HEAD", "notes", "Ada <", "ada@example.com", "", ""},
         "invalid identity: failed to parse signature - Signature cannot have an empty name or email"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto made = make_tag(path, c.c.name, c.c.at, c.c.message, c.c.tagger, c.c.email);
        ASSERT_FALSE(made.has_value());
        // For this refusal only the prefix is compared, so the words after it may differ from the
        // table.
        if (c.error.starts_with("invalid identity: "))
            EXPECT_TRUE(made.error().starts_with("invalid identity: ")) << made.error();
        else
            EXPECT_EQ(made.error(), c.error);
    }
    // The refused calls share one repository, so a single listing at the end shows that none of
    // them left a v3 behind.
    EXPECT_EQ(repo.git({"tag", "--list"}), "v1\n");
    EXPECT_EQ(make_tag(path, "both", "HEAD", "", "", "").value(), "both");  // a branch's name is no tag's
    EXPECT_EQ(repo.git({"for-each-ref", "--format=%(refname)", "refs/heads/both", "refs/tags/both"}),
              "refs/heads/both\nrefs/tags/both\n");
    // In a repository without commits HEAD points at a branch that does not exist yet, so it leads
    // to no commit.
    EXPECT_EQ(make_tag(TempRepo::empty().path_text(), "v1", "HEAD", "", "", "").error(), "no such commit");
}

TEST(RemoveTag, NamesTheCommitAnAnnotatedTagLeadsToAndNeverTrims) {
    auto repo = TempRepo::with_commits(2);
    // The tag sits one commit behind the branch that shares its name, so resolving plain "v1" to
    // the wrong ref would show up as another commit in the message.
    repo.git({"tag", "-a", "v1", "-m", "one", "HEAD~1"});
    repo.git({"branch", "v1"});  // a branch of the same name is not the tag
    const std::string path = repo.path_text();
    // The two spaces in the expected error are the message's own and the one in the name, which is
    // kept as given.
    EXPECT_EQ(remove_tag(path, " v1").error(), "no such tag:  v1");
    EXPECT_EQ(remove_tag(path, "v1 ").error(), "no such tag: v1 ");
    EXPECT_EQ(remove_tag(path, "nope").error(), "no such tag: nope");
    // Copied after the refused removals and before the real one, so the replayed command still
    // finds the tag.
    ReplayCopy copy(repo.path());
    auto removed = remove_tag(path, "v1");
    ASSERT_TRUE(removed.has_value()) << removed.error();
    // The id expected is that of the commit, main~1, and not that of the tag object that
    // refs/tags/v1 holds.
    EXPECT_EQ(removed->message, "Deleted tag v1 (it was at " +
                                    first_line(repo.git({"rev-parse", "--short=7", "main~1"})) + ").");
    EXPECT_EQ(removed->commands, std::vector<std::string>{"git tag -d v1"});
    EXPECT_EQ(copy.replay(removed->commands), repo_state(repo.path()));
    EXPECT_EQ(repo.git({"branch", "--list", "v1"}), "  v1\n");
}

}  // namespace
}  // namespace morvik::git
