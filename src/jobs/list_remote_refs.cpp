/*
 * Opens the repository, finds the named remote, connects to it as for a fetch and splits the
 * references it advertises, downloading no objects. A step that fails ends the listing with that
 * step's error text.
 */
#include "jobs/list_remote_refs.hpp"

#include <fmt/format.h>

#include "git/git_error.hpp"
#include "git/open_repo.hpp"
#include "jobs/job_remote.hpp"
#include "jobs/remote_callbacks.hpp"

namespace morvik::jobs {
namespace {

Result<AdvertisedRefs> connect_and_list(git_remote* remote, const std::string& name,
                                        RemoteCallbacks& callbacks) {
    git_remote_callbacks raw = callbacks.callbacks();
    if (int rc = git_remote_connect(remote, GIT_DIRECTION_FETCH, &raw, nullptr, nullptr); rc < 0)
        return fail(fmt::format("could not reach {}: {}", name, callbacks.failure_of(rc).text()));
    auto heads = advertised_heads(remote);
    // Disconnects before the result is checked, so that a list that couldn't be read closes the
    // connection too.
    git_remote_disconnect(remote);
    if (!heads) return fail(heads.error());
    return split_advertised_refs(*heads);
}

}  // namespace

Result<AdvertisedRefs> list_remote_refs(const std::string& path, const std::string& remote,
                                        RemoteAccess& access) {
    auto repo = git::open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto found = open_job_remote(repo->get(), remote, GIT_DIRECTION_FETCH);
    if (!found) return fail(fmt::format("no remote named {}: {}", remote, found.error().text()));
    auto callbacks =
        build_remote_callbacks(access.settings, access.working_copy, access.passphrases, access.asker);
    callbacks->reach(git_remote_url(found->handle.get()));
    auto listed = connect_and_list(found->handle.get(), remote, *callbacks);
    // Comes before anyone looks at the result, so that host keys met on a connection that then
    // failed reach the job's working copy as well.
    callbacks->record_host_keys_into(access.working_copy);
    return listed;
}

}  // namespace morvik::jobs
