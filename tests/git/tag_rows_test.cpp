/*
 * Checks how tag rows are built from the local tags and the answers stored for the remotes at
 * their last check. One clone is read through a single open repository while the stored checks
 * change between calls: first with origin's tag list, then with a tag erased from it, then passed
 * as null. Cells follow the order of the remotes list, so cell 2 is origin's.
 */
#include "git/snapshot/tag_rows.hpp"

#include <gtest/gtest.h>

#include "clone_fixture.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::git {
namespace {

using test::Clone;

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
    // "nowhere" is no tag and "tree" names a tree instead of a commit, so neither gets a row.
    // "mirror" has no stored check and "backup" has one without a tag list; both read as
    // unchecked.
    auto rows = collect_tag_rows({"annotated", "light", "nowhere", "tree"}, remotes, repo->get(), &checks);
    const TagCell unchecked{TagState::Unchecked, std::nullopt};
    EXPECT_EQ(rows, (std::vector<TagRow>{
                        {"annotated", head, {unchecked, unchecked, {TagState::Same, std::nullopt}}},
                        {"light", first, {unchecked, unchecked, {TagState::Different, head}}},
                    }));

    checks["origin"].tags->erase("light");
    rows = collect_tag_rows({"light"}, remotes, repo->get(), &checks);
    EXPECT_EQ(rows[0].cells[2], (TagCell{TagState::Missing, std::nullopt}));

    rows = collect_tag_rows({"light"}, remotes, repo->get(), nullptr);
    EXPECT_EQ(rows[0].cells, (std::vector<TagCell>{unchecked, unchecked, unchecked}));
}

}  // namespace
}  // namespace morvik::git
