// The argument of an LFS lock job: list the server's locks, take one, or release one. Read from the
// window's request with json::decode (the command reads it as `arg::of<LockAction>("action")`).
#pragma once

#include <string>
#include <variant>

#include "core/json_record.hpp"

namespace morvik::lfs {

struct ListLocks {};
struct TakeLock {
    std::string path;  // relative to the work tree, "/" between folders; not checked here
};
struct ReleaseLock {
    std::string path;
    bool force = false;  // also a lock held by someone else
};
using LockAction = std::variant<ListLocks, TakeLock, ReleaseLock>;

// The record names make the reader's causes read "struct variant LockAction::Lock".
constexpr auto json_shape(json::Tag<ListLocks>) {
    return json::record<ListLocks>("variant LockAction::List");
}
constexpr auto json_shape(json::Tag<TakeLock>) {
    return json::record<TakeLock>("variant LockAction::Lock", json::field("path", &TakeLock::path));
}
constexpr auto json_shape(json::Tag<ReleaseLock>) {
    return json::record<ReleaseLock>("variant LockAction::Unlock", json::field("path", &ReleaseLock::path),
                                     json::field("force", &ReleaseLock::force));
}
constexpr auto json_shape(json::Tag<LockAction>) {
    return json::tagged<LockAction>("LockAction", "kind", {"list", "lock", "unlock"});
}

}  // namespace morvik::lfs
