#include "network/push_refspec.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "network/advertised_refs.hpp"
#include "network/job_remote.hpp"
#include "network/local_receive.hpp"
#include "network/passphrase_retry.hpp"

namespace morvik::network {

namespace {

bool advertises(git_remote* remote, const std::string& reference) {
    auto heads = advertised_heads(remote);
    return heads &&
           std::ranges::any_of(*heads, [&](const AdvertisedHead& head) { return head.name == reference; });
}

}  // namespace

namespace {

// The push to one of the remote's addresses.
Result<PushResult> push_to(git_repository* repo, git_remote* handle, const std::string& refspec,
                           RemoteAccess& access, const std::optional<std::string>& required) {
    const std::string url = git_remote_url(handle);
    // A repository on this machine is asked through its own hooks, which libgit2's local push skips.
    auto receive = LocalReceive::find(url);
    std::string spec = refspec;
    char* specs[] = {spec.data()};
    const git_strarray refspecs{specs, 1};
    PushResult result;
    std::optional<std::string> admission_failure;
    bool admitted = false;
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
        if (rc == 0 && !result.not_advertised && receive && !admitted) {
            auto admission = receive->admit(repo, refspec);
            if (!admission)
                admission_failure = admission.error();
            else if (*admission)
                result.status = *admission;
            if (!admission || *admission) return 0;
            admitted = true;
        }
        // Upload alone: libgit2's push would then move the remote-tracking branches itself and
        // answer a failure of that local step as the push's, although the remote took it. The
        // callers make that step their own.
        if (rc == 0 && !result.not_advertised) rc = git_remote_upload(handle, &refspecs, &options);
        return rc;
    });
    git_remote_disconnect(handle);
    if (admission_failure) return fail(*admission_failure);
    result.failure = std::move(called.failure);
    if (!result.status) result.status = called.callbacks->push_status();
    if (admitted && !result.failure && !result.status) receive->announce();
    return result;
}

}  // namespace

Result<PushResult> push_refspec(git_repository* repo, const std::string& remote, const std::string& refspec,
                                RemoteAccess& access, const std::optional<std::string>& required) {
    auto handles = open_push_remotes(repo, remote);
    if (!handles) return fail(fmt::format("no remote named {}", remote));
    // As git pushes to each address in turn, going on after one that failed: the first failure
    // and the last refusal are the answer, and the reference counts as missing only when every
    // address lacked it.
    PushResult combined;
    combined.not_advertised = true;
    for (const git::Remote& handle : *handles) {
        auto pushed = push_to(repo, handle.get(), refspec, access, required);
        if (!pushed) return fail(pushed.error());
        if (!combined.failure) combined.failure = std::move(pushed->failure);
        if (pushed->status) combined.status = std::move(pushed->status);
        combined.not_advertised = combined.not_advertised && pushed->not_advertised;
    }
    return combined;
}

}  // namespace morvik::network
