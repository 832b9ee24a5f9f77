// The keys of a folder: a repository's linked worktrees, its git folder and a bind mount of it
// share the repository's key, which bounds the reads of them all together.
#include "jobs/claim_key.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::jobs {
namespace {

namespace fs = std::filesystem;

TEST(ClaimKeys, LinkedWorktreesAndMountsOfOneRepositoryShareItsKey) {
    test::TempDir dir;
    auto repo = test::TempRepo::with_commits(1);
    auto other = test::TempRepo::with_commits(1);
    const fs::path first = repo.path() / "one", second = dir / "two";
    repo.git({"worktree", "add", "-q", "-b", "one", first.string()});
    repo.git({"worktree", "add", "-q", "-b", "two", second.string()});
    const ClaimKeys main = claim_keys(repo.path_text());
    for (const fs::path& folder : {first, second}) {
        SCOPED_TRACE(folder.string());
        const ClaimKeys linked = claim_keys(folder.string());
        EXPECT_EQ(linked.repository, main.repository);
        EXPECT_NE(linked.folder, main.folder);
    }
    EXPECT_EQ(claim_keys((repo.path() / ".git").string()).folder, main.folder);
    EXPECT_NE(claim_keys(other.path_text()).repository, main.repository);

    const fs::path mounted = dir / "mounted";
    fs::create_directories(mounted);
    if (std::system(("mount --bind " + repo.path_text() + " " + mounted.string() + " 2>/dev/null").c_str()) !=
        0)
        GTEST_SKIP() << "mount is refused here";
    const ClaimKeys through_mount = claim_keys(mounted.string());
    std::system(("umount " + mounted.string()).c_str());
    EXPECT_EQ(through_mount.repository, main.repository);
    EXPECT_EQ(through_mount.folder, main.folder);
}

}  // namespace
}  // namespace morvik::jobs
