#include "conflicts/conflict_repository.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::conflicts {
namespace {

// libgit2 1.5.1 names a missing "safe.directory" where it means the folder's owner; the window's
// trust-this-folder flow knows only the ownership error.
TEST(OpenConflictRepository, AFolderOfAnotherUserIsAnOwnershipError) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a folder of another user needs root";
    auto repo = test::TempRepo::with_commits(1);
    ASSERT_EQ(test::run_program({"chown", "-R", "nobody", repo.path_text()}).exit_code, 0);
    auto opened = open_conflict_repository(repo.path_text());
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), "could not open the repository: repository path '" + repo.path_text() +
                                  "' is not owned by current user; class=Config (7); code=Owner (-36)");
}

}  // namespace
}  // namespace morvik::conflicts
