/*
 * Runs lock, unlock and list actions against a test LFS server and checks the message, the git
 * command reported and the mode bits left on the files. The repository makes *.bin lockable, so a
 * file is writable (644) while the user holds its lock and read-only (444) otherwise. Server knobs
 * change who is asking and how the listing is answered.
 */
#include "lfs/locks_client.hpp"

#include <gtest/gtest.h>

#include "lfs/lock_records.hpp"
#include "lfs_fixture.hpp"
#include "support/lfs_server.hpp"

namespace morvik::test {
namespace {

struct LockedRepo {
    LfsServer server;
    TempRepo repo = lfs_repo("*.bin filter=lfs diff=lfs merge=lfs -text lockable\n");

    LockedRepo() {
        repo.write("a.bin", "a\n");
        repo.write("b.bin", "b\n");
        repo.commit_all("files");
        // With this set, the origin passed by run needs no remote of that name.
        repo.git({"config", "lfs.url", server.url()});
    }
    Result<equiv::Outcome> run(const lfs::LockAction& action) {
        return lfs::lfs_locks_client(repo.path_text(), "origin", action, {});
    }
};

TEST(LfsLocksClient, LockListAndUnlockChangeTheModeBits) {
    LockedRepo t;
    auto locked = t.run(lfs::TakeLock{"a.bin"});
    ASSERT_TRUE(locked) << locked.error();
    EXPECT_EQ(locked->message, "Locked a.bin.");
    EXPECT_EQ(locked->commands, std::vector<std::string>{"git lfs lock a.bin"});
    EXPECT_EQ(mode_text(t.repo.path() / "a.bin"), "644");
    // No one holds b.bin, so locking a.bin leaves it read-only.
    EXPECT_EQ(mode_text(t.repo.path() / "b.bin"), "444");

    // Someone else takes b.bin; without force it stays theirs.
    t.server.set_knobs({{"user", "robin"}});
    ASSERT_TRUE(t.run(lfs::TakeLock{"b.bin"}));
    // Clearing the knobs ends the spell as robin; the refusals below need a different user.
    t.server.set_knobs({});
    EXPECT_EQ(t.run(lfs::TakeLock{"b.bin"}).error(), "b.bin is locked already, by robin");
    EXPECT_EQ(t.run(lfs::ReleaseLock{"b.bin", false}).error(),
              "b.bin is locked by robin: unlocking it means forcing it");
    auto listed = t.run(lfs::ListLocks{});
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->message, "2 files are locked, 1 by you.");
    EXPECT_EQ(listed->commands, std::vector<std::string>{"git lfs locks"});
    EXPECT_EQ(mode_text(t.repo.path() / "b.bin"), "444");

    auto forced = t.run(lfs::ReleaseLock{"b.bin", true});
    ASSERT_TRUE(forced) << forced.error();
    EXPECT_EQ(forced->message, "Unlocked b.bin, which robin held.");
    EXPECT_EQ(forced->commands, std::vector<std::string>{"git lfs unlock b.bin --force"});
    // Forcing one's own lock gives the plain message, with no holder named.
    auto unlocked = t.run(lfs::ReleaseLock{"a.bin", true});
    ASSERT_TRUE(unlocked) << unlocked.error();
    EXPECT_EQ(unlocked->message, "Unlocked a.bin.");
    EXPECT_EQ(mode_text(t.repo.path() / "a.bin"), "444");
    // A second unlock is an error, not a silent success.
    EXPECT_EQ(t.run(lfs::ReleaseLock{"a.bin", false}).error(), "a.bin isn't locked");
    EXPECT_EQ(t.run(lfs::ListLocks{})->message, "No files are locked.");
}

TEST(LfsLocksClient, ListsPageByPageWithoutVerifyAndStopsAtARepeatedCursor) {
    LockedRepo t;
    ASSERT_TRUE(t.run(lfs::TakeLock{"a.bin"}));
    ASSERT_TRUE(t.run(lfs::TakeLock{"b.bin"}));
    // Two locks at one to a page take two GETs, the second with the cursor from the first.
    // Forgetting the earlier requests leaves only those of the listing to count.
    t.server.set_knobs({{"no_verify", true}, {"page_size", 1}});
    t.server.forget_requests();
    auto listed = t.run(lfs::ListLocks{});
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_EQ(listed->message, "2 files are locked, 2 by you.");  // the cache knew them as mine
    std::vector<std::string> gets;
    for (const auto& request : t.server.requests())
        if (request["method"] == "GET") gets.push_back(request["path"]);
    EXPECT_EQ(gets, (std::vector<std::string>{"/locks?limit=100", "/locks?limit=100&cursor=1"}));

    // A cursor that comes back unchanged would keep the paging going for ever, so the client ends
    // it with an error.
    t.server.set_knobs({{"no_verify", true}, {"repeat_cursor", true}});
    EXPECT_EQ(t.run(lfs::ListLocks{}).error(),
              "the LFS server's locks came round to the same page again (cursor same)");
}

TEST(LfsLocksClient, ALocalRemoteHasNoLocks) {
    LockedRepo t;
    TempRepo bare = TempRepo::bare();
    // While lfs.url is set it names the server; it has to go before origin's own address decides.
    t.repo.git({"config", "--unset", "lfs.url"});
    t.repo.git({"remote", "add", "origin", bare.path_text()});
    EXPECT_EQ(t.run(lfs::ListLocks{}).error(),
              "origin is a folder on this machine: there's no Git LFS server there to keep locks");
}

TEST(PercentEncode, KeepsUnreservedBytesOnly) {
    // The slash is encoded as %2F like other reserved bytes, while the four marks - . _ ~ stay.
    EXPECT_EQ(lfs::percent_encode("a b/c+d=e-f.g_h~"), "a%20b%2Fc%2Bd%3De-f.g_h~");
}

}  // namespace
}  // namespace morvik::test
