#include "git/base/handles.hpp"

#include <gtest/gtest.h>

#include "git/opening/libgit2_init.hpp"
#include "support/temp_repo.hpp"

// The handles free what libgit2 hands out; run under the sanitizers this also shows no leak.
TEST(Handles, OwnObjectsAndFilledStructures) {
    morvik::git::ensure_libgit2_initialised();
    morvik::git::ensure_libgit2_initialised();  // a second call is harmless
    auto fixture = morvik::test::TempRepo::with_commits(2);

    git_repository* raw_repo = nullptr;
    ASSERT_EQ(git_repository_open(&raw_repo, fixture.path_text().c_str()), 0);
    morvik::git::Repository repo{raw_repo};

    git_reference* raw_head = nullptr;
    ASSERT_EQ(git_repository_head(&raw_head, repo.get()), 0);
    morvik::git::Reference head{raw_head};
    EXPECT_STREQ(git_reference_name(head.get()), "refs/heads/main");

    git_commit* raw_commit = nullptr;
    ASSERT_EQ(git_commit_lookup(&raw_commit, repo.get(), git_reference_target(head.get())), 0);
    morvik::git::Commit commit{raw_commit};
    EXPECT_EQ(git_commit_parentcount(commit.get()), 1u);

    morvik::git::StrArray names;
    ASSERT_EQ(git_reference_list(&names.raw, repo.get()), 0);
    ASSERT_EQ(names.raw.count, 1u);
    EXPECT_STREQ(names.raw.strings[0], "refs/heads/main");

    morvik::git::Buf message;
    ASSERT_EQ(git_message_prettify(&message.raw, "summary  \n\n", 0, '#'), 0);
    EXPECT_STREQ(message.raw.ptr, "summary\n");
}
