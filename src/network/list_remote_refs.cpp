// Connecting to a remote and reading what it advertises.
#include "network/list_remote_refs.hpp"

#include <fmt/format.h>

#include "git/base/git_error.hpp"
#include "git/opening/open_repo.hpp"
#include "network/job_remote.hpp"
#include "network/passphrase_retry.hpp"

namespace morvik::network {

// Opens the repository, builds a fetch handle for the named remote, connects, and turns the heads
// the other side advertises into the result without transferring objects. The connection attempt
// is passed as a function so that it can be run again for another passphrase, with the same handle
// each time.
Result<AdvertisedRefs> list_remote_refs(const std::string& path, const std::string& remote,
                                        RemoteAccess& access) {
    auto repo = git::open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto found = open_job_remote(repo->get(), remote, GIT_DIRECTION_FETCH);
    if (!found) return fail(fmt::format("no remote named {}: {}", remote, found.error().text()));
    git_remote* handle = found->handle.get();
    const std::string url = git_remote_url(handle);
    const auto called = call_with_passphrase_retries(access, [&](RemoteCallbacks& callbacks) {
        callbacks.reach(url);
        git_remote_callbacks set = callbacks.callbacks();
        git_remote_disconnect(handle);  // what an attempt before it left open
        return git_remote_connect(handle, GIT_DIRECTION_FETCH, &set, nullptr, nullptr);
    });
    if (called.failure) return fail(fmt::format("could not reach {}: {}", remote, called.failure->text()));
    auto heads = advertised_heads(handle);
    // The connection is closed before the heads are checked, so it ends whether or not they could
    // be read.
    git_remote_disconnect(handle);
    if (!heads) return fail(heads.error());
    return split_advertised_refs(*heads);
}

}  // namespace morvik::network
