#include "lfs/lfs_status.hpp"

#include <gtest/gtest.h>

#include "lfs/lfs_pointer.hpp"
#include "lfs_fixture.hpp"

namespace morvik::test {
namespace {

std::string status_of(const std::string& folder) {
    return lfs::serialize_lfs_status(lfs::lfs_file_counts(folder));
}

TEST(LfsFileCounts, AnswersNotUsedUnlessTheAttributesRouteFilesToLfs) {
    TempDir not_a_repo;
    EXPECT_EQ(status_of(not_a_repo.path().string()), R"({"state":"not_used"})");

    TempRepo pointers_only = TempRepo::empty();
    pointers_only.write("a.bin", lfs::format_pointer({std::string(64, 'a'), 10}));
    pointers_only.commit_all("a pointer blob without attributes");
    EXPECT_EQ(status_of(pointers_only.path_text()), R"({"state":"not_used"})");

    TempRepo attributes_only = lfs_repo();
    EXPECT_EQ(status_of(attributes_only.path_text()), R"({"state":"files","stubs":0,"total":0})");

    EXPECT_EQ(json::write_json(lfs::lfs_status_to_value(lfs::LfsFileCounts{2, 5}), json::Layout::Compact),
              R"({"state":"files","stubs":2,"total":5})");
}

}  // namespace
}  // namespace morvik::test
