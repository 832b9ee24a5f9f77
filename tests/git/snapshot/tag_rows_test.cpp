/*
 * Checks how tags are resolved to commits and how they are set against what each remote was last
 * seen to hold. The first test makes one tag of each kind and compares read_tag_commits with git's
 * own peeling while the same clone is stored in one form after another. The second gives
 * collect_tag_rows hand-written checks and expects one cell per remote, in the order of the
 * remotes passed in.
 */
#include "git/snapshot/tag_rows.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "git/clone_fixture.hpp"
#include "git/opening/open_repo.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace morvik::git {
namespace {

using test::Clone;

// Each tag's commit as git peels it (none for a tree, a blob or a tag of one), with the objects
// loose, packed whole, packed as deltas, and with packed references that record no peeled ids.
TEST(ReadTagCommits, PeelEveryKindOfTagAsGitDoesHoweverItIsStored) {
    Clone clone(3);
    const std::string files = clone.git({"ls-tree", "--name-only", "HEAD"});
    clone.git({"tag", "light", "HEAD~1"});
    clone.git({"tag", "-a", "-m", "release", "annotated", "HEAD"});
    // A tag of a tag: reaching the commit takes two steps, through annotated.
    clone.git({"tag", "-a", "-m", "again", "nested", "annotated"});
    clone.git({"tag", "tree", "HEAD^{tree}"});
    clone.git({"tag", "-a", "-m", "of a tree", "annotated-tree", "HEAD^{tree}"});
    // Takes the first file name of the listing, up to its newline, so the test need not know the
    // fixture's files.
    clone.git({"tag", "blob", "HEAD:" + files.substr(0, files.find('\n'))});
    auto peeled_by_git = [&] {
        TagCommits commits;
        for (const char* tag : {"annotated", "annotated-tree", "blob", "light", "nested", "tree"}) {
            // Run directly because the exit code matters: asking for the commit of a tree or a
            // blob fails, and that failure is the expected "none". The doubled braces are fmt's
            // way to write ^{commit}.
            auto peeled = test::run_program({"git", "-C", clone.path(), "rev-parse", "-q", "--verify",
                                             fmt::format("refs/tags/{}^{{commit}}", tag)});
            commits[tag] = peeled.exit_code == 0 ? std::optional(peeled.out.substr(0, 40)) : std::nullopt;
        }
        return commits;
    };
    // The header claims only that the lines are sorted, which for-each-ref does by name. It does
    // not promise peeled ids, so their absence says nothing and the tag objects must be read.
    auto without_peeled_ids = [&] {
        auto lines = clone.git({"for-each-ref", "--format=%(objectname) %(refname)"});
        test::write_file(clone.work() / ".git" / "packed-refs", "# pack-refs with: sorted \n" + lines);
    };
    // The forms build on each other and must keep this order: loose comes first, and the last one
    // relies on pack-refs having removed the loose references, which would otherwise win over the
    // rewritten file.
    const struct {
        std::string form;
        std::function<void()> make;
    } forms[] = {
        {"loose", [] {}},
        {"packed whole, with peeled ids",
         [&] {
             // A depth of 0 allows no deltas, so every object is stored whole.
             clone.git({"repack", "-adf", "--depth=0"});
             clone.git({"pack-refs", "--all"});
         }},
        {"packed as deltas",
         [&] {
             // With -f git works the deltas out anew instead of keeping what the pack before it
             // held.
             clone.git({"repack", "-adf", "--window=250", "--depth=50"});
         }},
        {"packed references without peeled ids", without_peeled_ids},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        f.make();
        // Opened after the change and anew for each form, so nothing is carried over from the form
        // before.
        auto repo = open_repo_at(clone.path());
        ASSERT_TRUE(repo.has_value()) << repo.error();
        auto commits = read_tag_commits(repo->get());
        ASSERT_TRUE(commits.has_value()) << commits.error();
        EXPECT_EQ(*commits, peeled_by_git());
    }
}

TEST(CollectTagRows, EachRemotesLastCheckGivesTheTagItsState) {
    Clone clone(2);
    clone.add_remote("backup");
    clone.add_remote("mirror");
    clone.git({"tag", "light", "HEAD~1"});
    clone.git({"tag", "-a", "-m", "release", "annotated", "HEAD"});
    clone.git({"tag", "tree", "HEAD^{tree}"});
    auto head = clone.rev("HEAD");
    auto first = clone.rev("HEAD~1");
    const std::vector<RemoteRow> remotes = {{"backup", {}, {}}, {"mirror", {}, {}}, {"origin", {}, {}}};
    RepoRemoteChecks checks{
        {"backup", RemoteCheck{1, {}, std::nullopt}},  // checked without listing tags
        {"origin",
         RemoteCheck{2, {}, std::map<std::string, std::string>{{"annotated", head}, {"light", head}}}},
    };

    auto repo = open_repo_at(clone.path());
    ASSERT_TRUE(repo.has_value()) << repo.error();
    // "nowhere" names no tag and "tree" leads to no commit, so neither gets a row. The backup
    // check lists no tags and mirror has no check; both come out as unchecked.
    auto rows = collect_tag_rows({"annotated", "light", "nowhere", "tree"}, remotes, repo->get(), &checks);
    const TagCell unchecked{TagState::Unchecked, std::nullopt};
    EXPECT_EQ(rows, (std::vector<TagRow>{
                        {"annotated", head, {unchecked, unchecked, {TagState::Same, std::nullopt}}},
                        {"light", first, {unchecked, unchecked, {TagState::Different, head}}},
                    }));

    // The list itself stays, only without light. A listed remote that lacks the tag gives Missing,
    // whereas a remote without a list gives Unchecked.
    checks["origin"].tags->erase("light");
    rows = collect_tag_rows({"light"}, remotes, repo->get(), &checks);
    EXPECT_EQ(rows[0].cells[2], (TagCell{TagState::Missing, std::nullopt}));

    rows = collect_tag_rows({"light"}, remotes, repo->get(), nullptr);
    EXPECT_EQ(rows[0].cells, (std::vector<TagCell>{unchecked, unchecked, unchecked}));
}

}  // namespace
}  // namespace morvik::git
