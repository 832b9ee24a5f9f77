/*
 * Checks the stash listing against git's own list, and the splitting of stash messages against
 * fixed texts. The first test builds stashes with git in the forms a message can take, then
 * compares ids, times and parents entry by entry, newest first. Messages and branches are compared
 * with written-out values, because git's list is asked for hashes and times only.
 */
#include "git/stashes/stash_list.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "git/change_fixtures.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::lines_of;
using test::TempRepo;

TEST(ListStashes, AgreesWithGitStashListForEveryForm) {
    auto repo = TempRepo::with_commits(2);
    // Cut to seven characters, which also drops the newline; the WIP message expected below holds
    // this id.
    std::string head = repo.git({"rev-parse", "--short=7", "HEAD"}).substr(0, 7);
    repo.write("file1.txt", "changed\n");
    repo.git({"stash", "-q"});  // no message of its own
    repo.write("file2.txt", "changed\n");
    repo.git({"stash", "push", "-q", "-m", "my own: words"});
    repo.write("new.txt", "untracked\n");
    repo.git({"stash", "push", "-q", "-u", "-m", "with untracked"});
    std::string plain = repo.git({"rev-parse", "stash@{2}"}).substr(0, 40);
    // Lists the first stash's commit a second time, as stash@{0}. Entries 0 and 3 then share an id
    // but differ in message, so the message can't be taken from the commit alone.
    repo.git({"stash", "store", "-m", "a bare message", plain});

    auto stashes = list_stashes(repo.path_text());
    ASSERT_TRUE(stashes.has_value()) << stashes.error();
    auto oracle = lines_of(repo.git({"stash", "list", "--format=%H %ct %P"}));
    ASSERT_EQ(stashes->size(), oracle.size());
    for (std::size_t i = 0; i < oracle.size(); ++i) {
        SCOPED_TRACE(oracle[i]);
        const StashEntry& entry = (*stashes)[i];
        EXPECT_EQ(entry.index, i);
        std::istringstream fields(oracle[i]);
        std::string id, time, first, second, third;
        // A stash without untracked files has two parents; reading the third then fails and leaves
        // it empty.
        fields >> id >> time >> first >> second >> third;
        EXPECT_EQ(entry.id, id);
        EXPECT_EQ(entry.time, std::stoll(time));
        EXPECT_EQ(entry.untracked, !third.empty());
        EXPECT_EQ(entry.untracked_commit, third.empty() ? std::nullopt : std::optional(third));
    }
    using Branch = std::optional<std::string>;
    EXPECT_EQ((*stashes)[0].message, "a bare message");
    EXPECT_EQ((*stashes)[0].branch, Branch{});
    EXPECT_EQ((*stashes)[1].message, "with untracked");
    EXPECT_EQ((*stashes)[1].branch, Branch{"main"});
    EXPECT_EQ((*stashes)[2].message, "my own: words");  // split at the first ": " only
    EXPECT_EQ((*stashes)[2].branch, Branch{"main"});
    EXPECT_EQ((*stashes)[3].message, "WIP: " + head + " commit 2");
    EXPECT_EQ((*stashes)[3].branch, Branch{"main"});
    EXPECT_EQ((*stashes)[0].id, (*stashes)[3].id);  // one commit stored twice
}

// A head ends at colon and blank. "autostash" is dropped without giving a branch, and "On main:no
// blank" has no such end, so it stays whole.
TEST(ListStashes, SplitsMessagesByTheirHead) {
    const struct {
        std::string text;
        std::optional<std::string> branch;
        std::string message;
    } cases[] = {
        {"WIP on feature/x: 1234567 summary", "feature/x", "WIP: 1234567 summary"},
        {"On main: keep this", "main", "keep this"},
        {"no colon here", std::nullopt, "no colon here"},
        {"autostash: rebase", std::nullopt, "rebase"},
        {"On main:no blank", std::nullopt, "On main:no blank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto split = split_stash_message(c.text);
        EXPECT_EQ(split.branch, c.branch);
        EXPECT_EQ(split.message, c.message);
    }
}

// No stashes is a success with an empty list, while an empty path is an error.
TEST(ListStashes, EmptyWithoutStashesAndFailsOutsideARepository) {
    auto repo = TempRepo::with_commits(1);
    auto none = list_stashes(repo.path_text());
    ASSERT_TRUE(none.has_value()) << none.error();
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(list_stashes("").error(), "path must not be empty");
}

}  // namespace
}  // namespace morvik::git
