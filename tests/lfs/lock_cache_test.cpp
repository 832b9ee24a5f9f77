/*
 * Covers the lock cache under .git/lfs from both ends: what the writer saves and what the reader
 * makes of good, odd and broken files. Results are compared as serialized text, so order and null
 * values count too. The writer stamps the time from the clock, and the reader falls back to an
 * empty Locks when it can't use what it finds.
 */
#include "lfs/lock_cache.hpp"

#include <gtest/gtest.h>

#include "core/clock.hpp"
#include "lfs/lfs_status.hpp"
#include "lfs_fixture.hpp"

namespace morvik::test {
namespace {

std::string cache_text(const TempRepo& repo) {
    return read_file(repo.path() / ".git/lfs/morvik-locks.json");
}

TEST(CachedLocks, IsEmptyWithoutACacheOrARepository) {
    TempRepo repo = TempRepo::with_commits(1);
    TempDir not_a_repo;
    // The first folder is a repository with no cache file, the second no repository; both must
    // read the same, with a null checked_at.
    for (const auto& folder : {repo.path_text(), not_a_repo.path().string()}) {
        auto locks = lfs::cached_locks(folder);
        EXPECT_EQ(lfs::serialize_locks(locks), R"({"checked_at":null,"locks":[]})");
        EXPECT_TRUE(lfs::my_lock_ids(locks).empty());
    }
}

TEST(LockCacheWriter, StoresTheLocksSortedByPathInThePrettyForm) {
    TempRepo repo = TempRepo::with_commits(1);
    ManualClock clock{TimePoint{std::chrono::seconds(1700000000)}};
    // This has to be in place before the first write, because both expected files hold the stamp
    // 1700000000.
    ClockOverride use{clock};
    auto git_repo = open_or_die(repo.path());
    // b/x goes in first and comes out last. Locks 2 and 1 share a path and come out as 2, then 1,
    // so a tie isn't settled by ascending id.
    auto written =
        lfs::lfs_cache_file_writer(git_repo.get(), {{"3", "b/x", "Ann", "2024-01-01T00:00:00Z", false},
                                                    {"2", "a/y", "Bo \"B\" Ærø", "", true},
                                                    {"1", "a/y", "Cy", "", true}});
    EXPECT_EQ(written.checked_at, 1700000000);
    EXPECT_EQ(cache_text(repo), R"({
  "checked_at": 1700000000,
  "locks": [
    {
      "id": "2",
      "path": "a/y",
      "owner": "Bo \"B\" Ærø",
      "locked_at": "",
      "mine": true
    },
    {
      "id": "1",
      "path": "a/y",
      "owner": "Cy",
      "locked_at": "",
      "mine": true
    },
    {
      "id": "3",
      "path": "b/x",
      "owner": "Ann",
      "locked_at": "2024-01-01T00:00:00Z",
      "mine": false
    }
  ]
})");
    auto read = lfs::cached_locks(repo.path_text());
    EXPECT_EQ(lfs::serialize_locks(read), lfs::serialize_locks(written));
    EXPECT_EQ(lfs::my_lock_ids(read), (std::set<std::string>{"1", "2"}));
    // Two of my locks lie on one path, so there are two ids but a single path.
    EXPECT_EQ(lfs::my_lock_paths(read), (std::set<std::string>{"a/y"}));

    // An empty list still rewrites the file, so the old locks don't survive.
    lfs::lfs_cache_file_writer(git_repo.get(), {});
    EXPECT_EQ(cache_text(repo), "{\n  \"checked_at\": 1700000000,\n  \"locks\": []\n}");
}

TEST(LockCacheReader, DropsTheWholeCacheOnAnyFault) {
    TempRepo repo = TempRepo::with_commits(1);
    const std::string lock = R"({"id":"1","path":"a","owner":"o","locked_at":"","mine":true})";
    // The first four cases are accepted: a negative time, a missing checked_at (read as null),
    // unknown keys, and a lock given as an array in field order. The others hold one fault each,
    // such as a fraction, a repeated key or text after the end, and lose everything.
    const struct {
        std::string text, reply;  // reply empty: the empty Locks
    } cases[] = {
        {R"({"checked_at":-5,"locks":[)" + lock + "]}",
         R"({"checked_at":-5,"locks":[{"id":"1","path":"a","owner":"o","locked_at":"","mine":true}]})"},
        {R"({"locks":[],"extra":1})", R"({"checked_at":null,"locks":[]})"},
        {R"({"checked_at":7,"locks":[{"id":"1","path":"a","owner":"o","locked_at":"","mine":false,"x":[]}]})",
         R"({"checked_at":7,"locks":[{"id":"1","path":"a","owner":"o","locked_at":"","mine":false}]})"},
        {R"({"checked_at":7,"locks":[["1","a","o","",true]]})",
         R"({"checked_at":7,"locks":[{"id":"1","path":"a","owner":"o","locked_at":"","mine":true}]})"},
        {R"({"checked_at":1.5,"locks":[]})", ""},
        {R"({"checked_at":1,"locks":[{"id":"1","path":"a","owner":"o","locked_at":"","mine":"yes"}]})", ""},
        {R"({"checked_at":1,"locks":[{"id":"1","path":"a","owner":"o","mine":true}]})", ""},
        {R"({"checked_at":1,"checked_at":2,"locks":[]})", ""},
        {R"({"checked_at":1})", ""},
        {R"({"locks":[]} x)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write_file(repo.path() / ".git/lfs/morvik-locks.json", c.text);
        EXPECT_EQ(lfs::serialize_locks(lfs::cached_locks(repo.path_text())),
                  c.reply.empty() ? R"({"checked_at":null,"locks":[]})" : c.reply);
    }
}

TEST(SerializeLock, WritesTheKeysInByteOrder) {
    // The keys are sorted here, whereas the cache file has them as id, path, owner, locked_at,
    // mine.
    EXPECT_EQ(json::write_json(lfs::serialize_lock({"1", "a.psd", "Ann", "t", true}), json::Layout::Compact),
              R"({"id":"1","locked_at":"t","mine":true,"owner":"Ann","path":"a.psd"})");
}

}  // namespace
}  // namespace morvik::test
