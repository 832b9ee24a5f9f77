// The LFS locks as last seen on the server: the lock records, the cache file "morvik-locks.json"
// in the LFS store folder with its reader and writer, and the JSON forms of the records.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/json_record.hpp"

namespace morvik::lfs {

struct Lock {
    std::string id;
    std::string path;  // relative to the work tree, "/" between folders, as the server gave it
    std::string owner;
    std::string locked_at;  // as the server wrote it, never parsed
    bool mine = false;
};

struct Locks {
    std::optional<std::int64_t> checked_at;  // Unix seconds of the writing; none without a cache
    std::vector<Lock> locks;
};

constexpr auto json_shape(json::Tag<Lock>) {
    using json::field;
    return json::record<Lock>("Lock", field("id", &Lock::id), field("path", &Lock::path),
                              field("owner", &Lock::owner), field("locked_at", &Lock::locked_at),
                              field("mine", &Lock::mine));
}
constexpr auto json_shape(json::Tag<Locks>) {
    using json::field;
    return json::record<Locks>("Locks", field("checked_at", &Locks::checked_at),
                               field("locks", &Locks::locks));
}

// The cache of the repository's store folder; the empty Locks when it is missing, unreadable or
// malformed in any part. Never fails.
Locks lfs_cache_file_reader(git_repository* repo);

// Replaces the cache with the locks sorted by path (stably) and checked now; answers what it
// wrote. A failed write is dropped: the old file, or none, stays.
Locks lfs_cache_file_writer(git_repository* repo, std::vector<Lock> locks);

std::set<std::string> my_lock_ids(const Locks& locks);
std::set<std::string> my_lock_paths(const Locks& locks);

// The compact reply of `lfs_locks`.
std::string serialize_locks(const Locks& locks);

// The value of one lock for the agent tools, its keys in ascending byte order.
json::Value serialize_lock(const Lock& lock);

}  // namespace morvik::lfs
