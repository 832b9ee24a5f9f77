// One lock action against a repository's Git LFS server: list, lock or unlock; afterwards the
// server's whole list replaces the lock cache and the read-only marks are applied again.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "lfs/lfs_client.hpp"
#include "lfs/lock_action.hpp"
#include "lfs/lock_cache.hpp"
#include "lfs/ssh_sign_in.hpp"

namespace morvik::lfs {

// At most this many pages are read of one list; a server that pages on past it, or answers a
// cursor it gave before, is answered with an error instead of being followed for ever.
constexpr std::size_t max_lock_pages = 10000;

Result<equiv::Outcome> lfs_locks_client(const std::string& folder, const std::string& remote,
                                        const LockAction& action, const LfsSshContext& context);

// Every lock through the verify call, else through the list call (mine from the ids given).
Result<std::vector<Lock>> fetch_all_locks(LfsClient& client, const std::optional<std::string>& ref,
                                          const std::set<std::string>& mine, const LfsSshContext& context);

// None when the server has no verify call (404 or 501 on any page).
Result<std::optional<std::vector<Lock>>> verify_locks(LfsClient& client,
                                                      const std::optional<std::string>& ref,
                                                      const LfsSshContext& context);

// "No files are locked." or "{n} {file is|files are} locked, {m} by you."
std::string locks_summary(const std::vector<Lock>& locks);

}  // namespace morvik::lfs
