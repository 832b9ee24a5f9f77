#include "lfs/lfs_attributes.hpp"

#include <gtest/gtest.h>

#include "lfs/read_only_marking.hpp"
#include "lfs_fixture.hpp"

namespace morvik::test {
namespace {

TEST(AttributePredicates, ReadWordsOfLinesThatAreNotComments) {
    const struct {
        std::string text;
        bool lfs, lockable;
    } cases[] = {
        {"*.bin filter=lfs diff=lfs merge=lfs -text\n", true, false},
        {"*.psd lockable\n", false, true},
        {"*.psd\tfilter=lfs\u3000lockable", true, true},
        {"# *.bin filter=lfs lockable\n", false, false},
        {"   # *.bin filter=lfs lockable\n", false, false},
        {"*.bin filter=LFS\n*.bin filter = lfs\n*.bin filter=lfsx\n", false, false},
        {"*.bin -filter=lfs\n*.bin \"filter=lfs\"\n", false, false},
        {"filter=lfs\n", true, false},
        {"lockable\n", false, false},
        {"*.psd -lockable\n*.psd !lockable\n*.psd lockable=true\n", false, false},
        {"*.txt text\r\n*.psd lockable\r\n", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lfs::uses_lfs_filter(c.text), c.lfs);
        EXPECT_EQ(lfs::mentions_lockable(c.text), c.lockable);
    }
}

bool head_uses_lfs(const TempRepo& repo) {
    auto git_repo = open_or_die(repo.path());
    git_oid head{};
    if (git_reference_name_to_id(&head, git_repo.get(), "HEAD") < 0) return false;
    return lfs::attributes_contain(git_repo.get(), head, lfs::uses_lfs_filter);
}

TEST(AttributesContain, ReadsInfoAttributesAndTheCommitsGitattributesOnly) {
    TempRepo repo = TempRepo::with_commits(1);
    EXPECT_FALSE(head_uses_lfs(repo));

    repo.write(".gitattributes", "*.bin filter=lfs\n");  // in the work tree only
    EXPECT_FALSE(head_uses_lfs(repo));

    repo.write("a/b/c/.GitAttributes", "*.bin filter=lfs\n");
    repo.git({"add", "a"});
    repo.git({"commit", "-q", "-m", "other capitals"});
    EXPECT_FALSE(head_uses_lfs(repo));

    repo.write("a/b/c/.gitattributes", "*.bin filter=lfs\n");
    repo.git({"add", "a"});
    repo.git({"commit", "-q", "-m", "three folders deep"});
    EXPECT_TRUE(head_uses_lfs(repo));

    TempRepo other = TempRepo::with_commits(1);
    other.write(".git/info/attributes", "*.dat filter=lfs -text\n");
    EXPECT_TRUE(head_uses_lfs(other));
}

TEST(LfsFilesOfHead, IsNoneForAnUnbornHeadOrABareRepository) {
    TempRepo empty = TempRepo::empty();
    empty.write(".git/info/attributes", "*.bin filter=lfs\n");
    EXPECT_FALSE(lfs::lfs_files_of_head(open_or_die(empty.path()).get()).has_value());
    TempRepo bare = TempRepo::bare();
    EXPECT_FALSE(lfs::lfs_files_of_head(open_or_die(bare.path()).get()).has_value());
}

}  // namespace
}  // namespace morvik::test
