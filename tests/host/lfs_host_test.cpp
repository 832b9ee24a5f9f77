// Git LFS through the headless host: staging a large file into LFS, the LFS status and locks, and a
// discard that brings the content back from the store, with working_changes clean throughout.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = nlohmann::ordered_json;

// Checks the LFS commands on one repository whose filters and attributes are in place before a
// test begins. invoke puts the repository's path into the record, expects status 200 and returns
// the answer as text, so that a test can compare it exactly or parse it. The members depend on
// their order: the host is built from dir, so dir comes before it and is removed after the host is
// gone.
class LfsThroughTheHost : public ::testing::Test {
protected:
    LfsThroughTheHost() : repo(TempRepo::empty()), host(dir / "data", dir / "host.log") {
        repo.git({"lfs", "install", "--local"});
        repo.write(".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text\n");
        repo.commit_all("attributes");
    }

    std::string invoke(const std::string& command, Json record = Json::object()) {
        record["path"] = repo.path_text();
        auto reply = host.invoke(command, record.dump());
        EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
        return reply.body;
    }

    TempDir dir;
    TempRepo repo;
    RunningHost host;
};

TEST_F(LfsThroughTheHost, StageCommitAndDiscardALargeFile) {
    ASSERT_TRUE(host.is_serving()) << host.log();
    const std::string content(3 * 1024 * 1024, 'x');
    repo.write("big.bin", content);
    // big.bin is not tracked yet, so total is 0. After the commit below it is 1.
    EXPECT_EQ(invoke("lfs_status"), R"({"state":"files","stubs":0,"total":0})");

    auto staged = Json::parse(invoke("stage_paths", {{"paths", {"big.bin"}}}));
    EXPECT_EQ(staged["message"], "Staged big.bin.");
    EXPECT_EQ(Json::parse(invoke("working_changes"))["unstaged"], Json::array());
    // The leading colon reads big.bin from the index, where LFS must have left a pointer. The
    // check runs on a copy in the work folder, which is removed again so that it does not show up
    // in the later status.
    repo.write("staged.ptr", repo.git({"cat-file", "blob", ":big.bin"}));
    repo.git({"lfs", "pointer", "--check", "--file", "staged.ptr"});
    std::filesystem::remove(repo.path() / "staged.ptr");
    repo.git({"commit", "-q", "-m", "big"});
    EXPECT_EQ(invoke("lfs_status"), R"({"state":"files","stubs":0,"total":1})");

    // The content was never pushed, so the discard can only restore it from the repository's own
    // LFS store.
    repo.write("big.bin", "edited");
    auto discarded = Json::parse(invoke("discard_changes"));
    EXPECT_EQ(discarded["commands"].back(), "git lfs checkout");
    EXPECT_EQ(read_file(repo.path() / "big.bin"), content);
    auto changes = Json::parse(invoke("working_changes"));
    EXPECT_EQ(changes["staged"], Json::array());
    EXPECT_EQ(changes["unstaged"], Json::array());
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
    EXPECT_EQ(invoke("lfs_locks"), R"({"checked_at":null,"locks":[]})");
}

}  // namespace
}  // namespace morvik::test
