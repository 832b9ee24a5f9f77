// Asking a remote what it has right now, without fetching anything.
#pragma once

#include <string>

#include "core/result.hpp"
#include "network/advertised_refs.hpp"
#include "network/remote_access.hpp"

namespace morvik::network {

// Connects for fetching and reads the advertised heads; the host keys decided go to the working
// copy whatever the listing answered. Errors: those of open_repo_at, "no remote named {remote}:
// {cause}", "could not reach {remote}: {cause}", libgit2's text.
Result<AdvertisedRefs> list_remote_refs(const std::string& path, const std::string& remote,
                                        RemoteAccess& access);

}  // namespace morvik::network
