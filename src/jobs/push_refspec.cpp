#include "jobs/push_refspec.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "jobs/advertised_refs.hpp"
#include "jobs/job_remote.hpp"
#include "jobs/passphrase_retry.hpp"

namespace morvik::jobs {

namespace {

bool advertises(git_remote* remote, const std::string& reference) {
    auto heads = advertised_heads(remote);
    return heads &&
           std::ranges::any_of(*heads, [&](const AdvertisedHead& head) { return head.name == reference; });
}

}  // namespace

Result<PushResult> push_refspec(git_repository* repo, const std::string& remote, const std::string& refspec,
                                RemoteAccess& access, const std::optional<std::string>& required) {
    auto found = open_job_remote(repo, remote, GIT_DIRECTION_PUSH);
    if (!found) return fail(fmt::format("no remote named {}", remote));
    git_remote* handle = found->handle.get();
    const std::string url = git_remote_url(handle);
    std::string spec = refspec;
    char* specs[] = {spec.data()};
    const git_strarray refspecs{specs, 1};
    PushResult result;
    auto called = call_with_passphrase_retries(access, [&](RemoteCallbacks& callbacks) {
        callbacks.collect_push_status();
        callbacks.reach(url);
        git_push_options options = GIT_PUSH_OPTIONS_INIT;
        options.callbacks = callbacks.callbacks();
        git_remote_disconnect(handle);  // what an attempt before it left open
        int rc = 0;
        if (required) {
            // The connection the upload then reuses: the remote's list decides before anything is
            // sent.
            rc = git_remote_connect(handle, GIT_DIRECTION_PUSH, &options.callbacks, nullptr, nullptr);
            if (rc == 0) result.not_advertised = !advertises(handle, *required);
        }
        // Upload alone: libgit2's push would then move the remote-tracking branches itself and
        // answer a failure of that local step as the push's, although the remote took it. The
        // callers make that step their own.
        if (rc == 0 && !result.not_advertised) rc = git_remote_upload(handle, &refspecs, &options);
        return rc;
    });
    git_remote_disconnect(handle);
    result.failure = std::move(called.failure);
    result.status = called.callbacks->push_status();
    return result;
}

}  // namespace morvik::jobs
