// The shared known-hosts store behind its lock, and the three ways it changes: a job's working
// copy replayed at the job's end, and one command event at a time. Both files
// (known_hosts.json and the SSH known-hosts file) are written while the lock is held, so they
// always show one state of the store.
#pragma once

#include <filesystem>

#include "core/locked.hpp"
#include "core/result.hpp"
#include "sshtrust/known_hosts.hpp"

namespace morvik::sshtrust {

using SharedKnownHosts = Locked<KnownHosts>;

// The store behind its lock, whose poisoned text is "known hosts lock poisoned".
inline SharedKnownHosts shared_known_hosts(KnownHosts store) {
    return SharedKnownHosts{"known hosts", std::move(store)};
}

// A copy with the same hosts and switch and nothing pending, for a job's thread. Error: "known
// hosts lock poisoned".
Result<KnownHosts> working_copy(SharedKnownHosts& shared);

// At a job's end: replays the copy's pending events onto the shared store and saves it; the
// save's result is dropped. Nothing happens on a poisoned lock.
void apply_pending_host_keys(SharedKnownHosts& shared, const KnownHosts& copy,
                             const std::filesystem::path& file);

// One command's change: applies the event and saves before the lock is released. Errors: "known
// hosts lock poisoned" (nothing changes), or the save's text (the change stays in memory).
Status change_known_hosts(SharedKnownHosts& shared, const std::filesystem::path& file,
                          const HostKeyEvent& event);

}  // namespace morvik::sshtrust
