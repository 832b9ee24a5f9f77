#include "lfs/lfs_pull.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lfs_fixture.hpp"
#include "support/lfs_server.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;

// A repository of three LFS files made by git-lfs, its objects on the server, and a clone of it
// whose files are still stubs.
struct PulledRepo {
    LfsServer server;
    TempRepo origin = lfs_repo();
    TempDir clone_dir;
    std::vector<std::string> contents = {content_of(5000, 'a'), content_of(7000, 'b'), "small one\n"};

    PulledRepo() {
        for (std::size_t i = 0; i < contents.size(); ++i) {
            origin.write(fmt::format("f{}.bin", i), contents[i]);
            server.put_object(contents[i]);
        }
        origin.commit_all("files");
        run_program(
            {"env", "GIT_LFS_SKIP_SMUDGE=1", "git", "clone", "-q", origin.path_text(), clone().string()});
        run_git(clone(), {"config", "lfs.url", server.url()});
    }
    fs::path clone() const { return clone_dir / "c"; }
    Result<lfs::LfsPullCounts> pull(std::vector<std::string>* progress = nullptr) {
        return lfs::pull_lfs_files(clone().string(), "origin", {}, [&](std::string text) {
            if (progress) progress->push_back(std::move(text));
        });
    }
};

TEST(PullLfsFiles, FillsEveryStubAndLeavesAStatusClean) {
    PulledRepo repo;
    EXPECT_EQ(read_file(repo.clone() / "f0.bin").substr(0, 7), "version");
    std::vector<std::string> progress;
    auto counts = repo.pull(&progress);
    ASSERT_TRUE(counts) << counts.error();
    EXPECT_EQ(counts->got, 3u);
    EXPECT_EQ(counts->still, 0u);
    for (std::size_t i = 0; i < repo.contents.size(); ++i)
        EXPECT_EQ(read_file(repo.clone() / fmt::format("f{}.bin", i)), repo.contents[i]);
    EXPECT_EQ(run_git(repo.clone(), {"status", "--porcelain"}), "");
    EXPECT_EQ(progress.size(), 4u);

    // Nothing is missing now: no request at all.
    repo.server.forget_requests();
    auto again = repo.pull();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->got, 0u);
    EXPECT_TRUE(repo.server.requests().empty());
}

TEST(PullLfsFiles, APartialDeliveryCountsWhatCameAndWhatIsStillAStub) {
    PulledRepo repo;
    auto oid = repo.server.put_object(repo.contents[1]);
    repo.server.set_knobs({{"errors", {{oid, {{"code", 404}, {"message", "gone"}}}}}});
    auto counts = repo.pull();
    ASSERT_TRUE(counts) << counts.error();
    EXPECT_EQ(counts->got, 2u);
    EXPECT_EQ(counts->still, 1u);
    EXPECT_EQ(read_file(repo.clone() / "f0.bin"), repo.contents[0]);
}

TEST(PullLfsFiles, AnEndpointFailureReplacesNothing) {
    PulledRepo repo;
    run_git(repo.clone(), {"config", "lfs.url", "git://host.example/repo"});
    EXPECT_EQ(repo.pull().error(), "can't use the LFS address git://host.example/repo");
    EXPECT_EQ(read_file(repo.clone() / "f0.bin").substr(0, 7), "version");
    TempRepo plain = TempRepo::with_commits(1);
    auto none = lfs::pull_lfs_files(plain.path_text(), "origin", {}, [](std::string) {});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->got + none->still, 0u);
}

}  // namespace
}  // namespace morvik::test
