// The settings screen's SSH host commands: the known-hosts view with the repositories that reach
// each host, forgetting a host or one of its keys, the confirm-over-HTTPS switch, a host's
// published-keys address, and a check of the published keys against the trusted ones.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "sshtrust/check_published_keys.hpp"
#include "sshtrust/known_hosts_view.hpp"

namespace morvik::commands {

// Error: "known hosts lock poisoned". A poisoned library lock only empties used_by.
Result<sshtrust::KnownHostsView> known_hosts(app::AppState& state);

// Without a fingerprint forgets the host (an unknown host is no error). With one, the key whose
// fingerprint text equals it exactly: "{host} has no key {fingerprint}" when there is none.
// Errors also: "known hosts lock poisoned", the save's texts (the change stays in memory).
Result<sshtrust::KnownHostsView> remove_known_host(app::AppState& state, const std::string& host,
                                                   const std::optional<std::string>& fingerprint);

Result<sshtrust::KnownHostsView> set_confirm_host_keys_over_https(app::AppState& state, bool on);

// The address trimmed; blank or none clears it. Errors: "The address must start with https://",
// "The address can't hold a password: Morvik never stores credentials" (it would be stored and
// shown in the clear).
Result<sshtrust::KnownHostsView> set_host_published_keys(app::AppState& state, const std::string& host,
                                                         const std::optional<std::string>& url);

// Fetches on the runtime's blocking pool with the store unlocked. Errors: "known hosts lock
// poisoned", and the text of a fault in the blocking task; a failed fetch is answered in error.
boost::asio::awaitable<Result<sshtrust::PublishedKeysCheck>> check_host_published_keys(app::AppState& state,
                                                                                       std::string host);

}  // namespace morvik::commands
