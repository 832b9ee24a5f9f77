// Fetching one remote of a repository with the job's credentials and known hosts, and what the
// fetch changed.
#pragma once

#include <string>

#include "core/result.hpp"
#include "network/credential_callback.hpp"
#include "network/fetch_summary.hpp"
#include "network/passphrase_provider.hpp"
#include "sshtrust/host_key_check.hpp"
#include "sshtrust/known_hosts.hpp"

namespace morvik::network {

// Fetches with the remote's configured refspecs, pruning and tag following. The host keys the
// checks decided on go to the working copy, also when the fetch fails. Errors: those of open_repo_at
// ("path must not be empty", "could not open {path}: {cause}"), "no remote named {remote}: {cause}", "fetch
// failed: {cause}" (the cause carries a callback's own text, such as "cancelled: no passphrase given"), and
// the texts of remote_tracking_refs and count_fetched_commits.
Result<FetchSummary> fetch_remote(const std::string& path, const std::string& remote,
                                  CredentialSettings settings, sshtrust::KnownHosts& working_copy,
                                  PassphraseProvider passphrases, sshtrust::JobQuestionAsker asker);

}  // namespace morvik::network
