// What another machine of the fleet may do with a command here, written on the command's own row:
// served or refused, the `expect` guard before it, the commit identity it takes from this machine's
// profile, the arguments a caller may leave out, and whether it starts a job whose events go back
// to the caller. The remote dispatcher reads only this; the arguments go through the row's own
// decoder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_value.hpp"

namespace morvik::commands {

// Whether a served command first compares the caller's last view (`expect`) with the repository,
// and whether that view's count of changed files takes part.
enum class RemoteGuard { None, Plain, WithCount };

// Where the identity of this machine's profile goes: nowhere; `authorName`/`authorEmail`, failing
// without one; the same, blank without one; `taggerName`/`taggerEmail`, only when the `message`
// holds more than white space.
enum class RemoteIdentity { None, Author, AuthorOrBlank, TaggerForMessage };

// How the answer differs from the window's: not at all; a snapshot named by the caller's origin
// URL and without worktrees; a status without worktrees (the folders mean nothing elsewhere).
enum class RemoteAnswer { Same, SnapshotByOrigin, StatusWithoutWorktrees };

struct RemoteArgument {
    std::string key;
    json::Value value;
};

struct RemoteUse {
    bool served = false;
    RemoteGuard guard = RemoteGuard::None;
    RemoteIdentity identity = RemoteIdentity::None;
    // A job starter: SSH settings from the library entry, the job's events relayed to the caller.
    bool starts_job = false;
    // The argument that receives the repository's folder found by the caller's origin URL.
    std::string_view folder_key = "path";
    RemoteAnswer answer = RemoteAnswer::Same;
    std::vector<RemoteArgument> defaults;  // taken when the caller leaves the key out
    std::vector<RemoteArgument> fixed;     // taken whatever the caller sends

    RemoteUse&& with(RemoteIdentity taken) && {
        identity = taken;
        return std::move(*this);
    }
    RemoteUse&& or_default(std::string key, json::Value value) && {
        defaults.push_back({std::move(key), std::move(value)});
        return std::move(*this);
    }
    RemoteUse&& always(std::string key, json::Value value) && {
        fixed.push_back({std::move(key), std::move(value)});
        return std::move(*this);
    }
};

namespace remote {

// A reading command: no claim, no guard.
inline RemoteUse reading(RemoteAnswer answer = RemoteAnswer::Same) {
    RemoteUse use;
    use.served = true;
    use.answer = answer;
    return use;
}
// A changing command, behind the guard unless told otherwise.
inline RemoteUse changing(RemoteGuard guard = RemoteGuard::Plain) {
    RemoteUse use;
    use.served = true;
    use.guard = guard;
    return use;
}
// A job starter: behind the plain guard, its folder in `repoPath`.
inline RemoteUse job() {
    RemoteUse use = changing();
    use.starts_job = true;
    use.folder_key = "repoPath";
    return use;
}

inline json::Value blank() {
    return json::Value::from_string("");
}
inline json::Value flag(bool on) {
    return json::Value::from_bool(on);
}
inline json::Value none_listed() {
    return json::Value::array();
}
inline json::Value count(std::uint64_t n) {
    return json::Value::from_unsigned(n);
}

}  // namespace remote

}  // namespace morvik::commands
