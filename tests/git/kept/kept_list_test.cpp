/*
 * Checks how kept references are read back from their names under refs/morvik/. The first test
 * writes well-formed and malformed names with git, then compares the full list with a table and
 * with git's own listing. The others take the stamp parser through its edge cases and check what
 * comes back when nothing is kept.
 */
#include "git/kept/kept_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;

TEST(ListKept, ClassifiesEveryKindAndLeavesOtherNamesOut) {
    auto repo = TempRepo::with_commits(2);
    // rev-parse ends its output with a newline; the first 40 characters are the id alone.
    std::string first = repo.git({"rev-parse", "HEAD~1"}).substr(0, 40);
    std::string second = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    repo.git({"tag", "-a", "-m", "annotated", "v1", first});
    std::string tag_object = repo.git({"rev-parse", "v1"}).substr(0, 40);
    std::string tree = repo.git({"rev-parse", "HEAD^{tree}"}).substr(0, 40);
    const std::pair<std::string, std::string> refs[] = {
        {"refs/morvik/wip/1700000000999", second},
        {"refs/morvik/stash/1700000001000", first},
        {"refs/morvik/backup/feature/login/1700000002500", first},
        {"refs/morvik/backup/stash/1700000003000", second},     // a branch named stash
        {"refs/morvik/backup/main/1700000004000", tag_object},  // peels through the tag
        {"refs/morvik/backup/main/1700000004000-2", second},
        {"refs/morvik/backup/main/+1700000005000", second},
        {"refs/morvik/backup/1700000006000", second},              // no branch part
        {"refs/morvik/backup/main/later", second},                 // not a stamp
        {"refs/morvik/backup/main/-5", second},                    // a lone sign before the "-"
        {"refs/morvik/backup/main/99999999999999999999", second},  // past 64 bits
        {"refs/morvik/wip/tree/1700000007000", second},            // not a stamp after wip/
        {"refs/morvik/other/1700000008000", second},               // no such form
        {"refs/morvik/wip/1700000009000", tree},                   // no commit
    };
    for (const auto& [name, id] : refs) repo.git({"update-ref", name, id});

    auto kept = list_kept(repo.path_text());
    ASSERT_TRUE(kept.has_value()) << kept.error();
    const std::string summary1 = "commit 1", summary2 = "commit 2";
    // The newest stamp comes first, and with equal stamps the counted name goes before the plain
    // one. Times are whole seconds cut from the milliseconds: 1700000000999 gives 1700000000, not
    // the nearer 1700000001.
    std::vector<KeptRef> expected = {
        {"refs/morvik/backup/main/+1700000005000", KeptKind::Branch, "main", 1700000005, second, summary2},
        {"refs/morvik/backup/main/1700000004000-2", KeptKind::Branch, "main", 1700000004, second, summary2},
        {"refs/morvik/backup/main/1700000004000", KeptKind::Branch, "main", 1700000004, first, summary1},
        {"refs/morvik/backup/stash/1700000003000", KeptKind::Branch, "stash", 1700000003, second, summary2},
        {"refs/morvik/backup/feature/login/1700000002500", KeptKind::Branch, "feature/login", 1700000002,
         first, summary1},
        {"refs/morvik/stash/1700000001000", KeptKind::Stash, std::nullopt, 1700000001, first, summary1},
        {"refs/morvik/wip/1700000000999", KeptKind::Work, std::nullopt, 1700000000, second, summary2},
    };
    // Compares the whole list in order, so a name that should be left out fails here as well.
    EXPECT_EQ(*kept, expected);

    // git lists the same references under the namespace, the ones left out aside
    std::istringstream oracle(repo.git({"for-each-ref", "--format=%(refname)", "refs/morvik"}));
    // Counts git's names that are also expected. Reaching the full size proves that each row of
    // the table is a real reference and not a misspelt one.
    std::size_t listed = 0;
    for (std::string name; std::getline(oracle, name);) {
        bool is_kept =
            std::any_of(expected.begin(), expected.end(), [&](const auto& k) { return k.refname == name; });
        listed += is_kept;
    }
    EXPECT_EQ(listed, expected.size());
}

// A stamp is digits after at most one plus sign, and a counter such as -12 is dropped. In -3
// nothing stands before the dash, so there is no number. The last two cases are the largest 64-bit
// signed value and one more, which must fail and not wrap.
TEST(ListKept, ReadsStampsAsTheirMillisecondNumber) {
    const struct {
        std::string stamp;
        std::optional<std::int64_t> ms;
    } cases[] = {
        {"1700000000999", 1700000000999},
        {"1700000000999-12", 1700000000999},
        {"+42", 42},
        {"0", 0},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-3", std::nullopt},
        {"++3", std::nullopt},
        {"12a", std::nullopt},
        {" 12", std::nullopt},
        {"9223372036854775807", 9223372036854775807},
        {"9223372036854775808", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        EXPECT_EQ(read_kept_stamp(c.stamp), c.ms);
    }
}

TEST(ListKept, EmptyWithoutKeptReferences) {
    auto repo = TempRepo::with_commits(1);
    // The name begins with refs/morvik but lacks the slash after it, so matching on the bare
    // prefix would wrongly list it.
    repo.git({"update-ref", "refs/morvikish/1700000000000", "HEAD"});  // outside the namespace
    auto kept = list_kept(repo.path_text());
    ASSERT_TRUE(kept.has_value()) << kept.error();
    EXPECT_TRUE(kept->empty());
    // An empty path is an error, unlike a repository with nothing kept, which gives an empty list.
    EXPECT_EQ(list_kept("").error(), "path must not be empty");
}

}  // namespace
}  // namespace morvik::git
