// The LFS lock cache.
#include "lfs/lock_cache.hpp"

#include <algorithm>

#include "core/clock.hpp"
#include "core/read_stored_file.hpp"
#include "core/write_atomic.hpp"
#include "lfs/object_store.hpp"

namespace morvik::lfs {
namespace {

// Keeps the locks last seen on the server in a JSON file in the LFS store folder. The writer sorts
// the locks, stamps them with the time and replaces the file; the reader gives them back, or empty
// Locks. my_lock_ids and my_lock_paths then pick out the locks marked as mine.
std::filesystem::path cache_path(git_repository* repo) {
    return lfs_store_folder(repo) / "morvik-locks.json";
}

std::optional<std::int64_t> seconds_now() {
    auto seconds = now_unix_seconds();
    // A negative clock reading is recorded as no time at all.
    if (seconds < 0) return std::nullopt;
    return seconds;
}

// The member pointer lets one loop serve both ids and paths; duplicates fold into one entry.
std::set<std::string> mine_by(const Locks& locks, std::string Lock::*member) {
    std::set<std::string> out;
    for (const auto& lock : locks.locks)
        if (lock.mine) out.insert(lock.*member);
    return out;
}

}  // namespace

Locks lfs_cache_file_reader(git_repository* repo) {
    auto text = read_stored_file(cache_path(repo));
    if (!text || !*text) return {};  // absent, a folder, no access
    auto locks = json::read_json<Locks>(**text);
    if (!locks) return {};  // one bad lock drops the whole cache
    return std::move(*locks);
}

Locks lfs_cache_file_writer(git_repository* repo, std::vector<Lock> locks) {
    // Locks with equal paths keep the order in which they were given.
    std::stable_sort(locks.begin(), locks.end(),
                     [](const Lock& a, const Lock& b) { return a.path < b.path; });
    Locks written{seconds_now(), std::move(locks)};
    auto path = cache_path(repo);
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    (void)write_atomic(path, json::write_json(written, json::Layout::Pretty));
    return written;
}

std::set<std::string> my_lock_ids(const Locks& locks) {
    return mine_by(locks, &Lock::id);
}
std::set<std::string> my_lock_paths(const Locks& locks) {
    return mine_by(locks, &Lock::path);
}

std::string serialize_locks(const Locks& locks) {
    return json::write_json(locks, json::Layout::Compact);
}

// The keys are added by hand because json_shape lists path before owner; a new field must go in at
// its place in the byte order.
json::Value serialize_lock(const Lock& lock) {
    auto value = json::Value::object();
    value.add("id", json::Value::from_string(lock.id));
    value.add("locked_at", json::Value::from_string(lock.locked_at));
    value.add("mine", json::Value::from_bool(lock.mine));
    value.add("owner", json::Value::from_string(lock.owner));
    value.add("path", json::Value::from_string(lock.path));
    return value;
}

}  // namespace morvik::lfs
