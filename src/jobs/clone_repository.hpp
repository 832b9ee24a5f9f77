// Cloning a remote repository into a folder, for the clone job.
#pragma once

#include <string>

#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "network/credential_callback.hpp"
#include "network/passphrase_provider.hpp"
#include "network/progress_sink.hpp"
#include "sshtrust/host_key_check.hpp"
#include "sshtrust/known_hosts.hpp"

namespace morvik::jobs {

struct CloneRequest {
    std::string url;          // trimmed before use
    std::string destination;  // used as given
    bool submodules = false;  // clone the submodules recursively
};

// Clones with libgit2's defaults (remote "origin", the remote's default branch checked out
// safely), except that a repository on this machine, by path or file:// URL, gives the clone its
// object files (hard links, else copies) as git clones a local path; transfer progress to `progress`; the
// host keys decided go to the working copy, also when the clone fails. A failed clone leaves no trace: a
// folder it made is removed, an empty one that was there is emptied. Errors: "the URL must not be empty",
// "choose a folder to clone into", "{destination} already exists and isn't empty: choose another folder.
// Nothing was cloned.", "clone failed: {libgit2's message}. Nothing was cloned."
Result<equiv::Outcome> clone_repository(const CloneRequest& request, network::CredentialSettings settings,
                                        sshtrust::KnownHosts& working_copy,
                                        network::PassphraseProvider passphrases,
                                        sshtrust::JobQuestionAsker asker,
                                        const network::ProgressSink& progress);

}  // namespace morvik::jobs
