#include "jobs/push_refspec.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "jobs/advertised_refs.hpp"
#include "jobs/job_remote.hpp"
#include "jobs/remote_callbacks.hpp"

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
    auto callbacks =
        build_remote_callbacks(access.settings, access.working_copy, access.passphrases, access.asker);
    callbacks->collect_push_status();
    callbacks->reach(git_remote_url(handle));
    git_push_options options = GIT_PUSH_OPTIONS_INIT;
    options.callbacks = callbacks->callbacks();
    std::string spec = refspec;
    char* specs[] = {spec.data()};
    const git_strarray refspecs{specs, 1};
    // Upload alone: libgit2's push would then move the remote-tracking branches itself and answer
    // a failure of that local step as the push's, although the remote took it. The callers make
    // that step their own.
    PushResult result;
    int rc = 0;
    if (required) {
        // The connection the upload then reuses: the remote's list decides before anything is sent.
        rc = git_remote_connect(handle, GIT_DIRECTION_PUSH, &options.callbacks, nullptr, nullptr);
        if (rc == 0) result.not_advertised = !advertises(handle, *required);
    }
    if (rc == 0 && !result.not_advertised) rc = git_remote_upload(handle, &refspecs, &options);
    if (rc < 0) result.failure = callbacks->failure_of(rc);
    git_remote_disconnect(handle);
    callbacks->record_host_keys_into(access.working_copy);
    result.status = callbacks->push_status();
    return result;
}

}  // namespace morvik::jobs
