// Pushing one refspec and reading the server's answer for it.
#include "network/push_refspec.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "lfs/lfs_progress.hpp"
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

// The hooks' lines as the job's progress, where the job shows what it does.
void tell_progress(const std::string& line) {
    lfs::report_lfs_progress(line);
}

// The move of the reference in a repository with a work tree, answered as libgit2 answers a call.
int moved_reference(const LocalReceive& receive) {
    auto failure = receive.move_reference();
    if (!failure) return 0;
    git_error_set_str(failure->klass, failure->message.c_str());
    return failure->code;
}

// The push to one of the remote's addresses.
Result<AddressPush> push_to(git_repository* repo, git_remote* handle, const std::string& refspec,
                            RemoteAccess& access, const std::optional<std::string>& required) {
    AddressPush result;
    result.url = git_remote_url(handle);
    // A repository on this machine is asked through its own hooks and settings, which libgit2's
    // local push skips.
    auto receive = LocalReceive::find(result.url);
    bool up_to_date = false;  // git then runs no hook and sends nothing
    if (receive) {
        auto sending = receive->prepare(repo, refspec);
        if (!sending) {
            result.failure = std::move(sending.error());
            return result;
        }
        up_to_date = !*sending;
    }
    std::string spec = refspec;
    char* specs[] = {spec.data()};
    const git_strarray refspecs{specs, 1};
    std::optional<std::string> admission_failure;
    bool admitted = false;
    auto called = call_with_passphrase_retries(access, [&](RemoteCallbacks& callbacks) {
        callbacks.collect_push_status();
        callbacks.reach(result.url);
        git_push_options options = GIT_PUSH_OPTIONS_INIT;
        options.callbacks = callbacks.callbacks();
        git_remote_disconnect(handle);  // what an attempt before it left open
        int rc = 0;
        if (required) {
            // The connection the upload then reuses: the remote's list decides before anything is
            // sent.
            rc = git_remote_connect(handle, GIT_DIRECTION_PUSH, &options.callbacks, nullptr, nullptr);
            // A repository on this machine shows none of what it hides from pushes.
            if (rc == 0)
                result.not_advertised =
                    !advertises(handle, *required) || (receive && receive->hides(*required));
        }
        if (rc == 0 && !result.not_advertised && receive && !up_to_date && !admitted) {
            auto admission = receive->admit(repo, tell_progress);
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
        if (rc != 0 || result.not_advertised) return rc;
        if (receive && receive->moves_reference()) return up_to_date ? 0 : moved_reference(*receive);
        return git_remote_upload(handle, &refspecs, &options);
    });
    git_remote_disconnect(handle);
    if (admission_failure) return fail(*admission_failure);
    result.failure = std::move(called.failure);
    if (!result.status) result.status = called.callbacks->push_status();
    if (admitted && !result.failure && !result.status) receive->announce(tell_progress);
    return result;
}

std::string refusal_reason(const AddressPush& address) {
    if (address.status) return *address.status;
    if (address.not_advertised) return "it has no such reference";
    return address.failure ? address.failure->message : std::string{};
}

}  // namespace

std::string refused_addresses_note(const PushResult& pushed) {
    std::string note;
    for (const AddressPush& address : pushed.refused) {
        std::string reason = refusal_reason(address);
        while (!reason.empty() && reason.back() == '.') reason.pop_back();
        note += fmt::format(" {} didn't take it: {}.", address.url, reason);
    }
    return note;
}

Result<PushResult> push_refspec(git_repository* repo, const std::string& remote, const std::string& refspec,
                                RemoteAccess& access, const std::optional<std::string>& required) {
    auto handles = open_push_remotes(repo, remote);
    // An address refused as it stands is not a missing remote.
    if (!handles)
        return fail(handles.error().code == GIT_EINVALIDSPEC ? handles.error().message
                                                             : fmt::format("no remote named {}", remote));
    // As git pushes to each address in turn, going on after one that failed.
    std::vector<AddressPush> addresses;
    for (const git::Remote& handle : *handles) {
        auto pushed = push_to(repo, handle.get(), refspec, access, required);
        if (!pushed) return fail(pushed.error());
        addresses.push_back(std::move(*pushed));
    }
    PushResult combined;
    if (std::ranges::any_of(addresses, &AddressPush::took)) {
        for (AddressPush& address : addresses)
            if (!address.took()) combined.refused.push_back(std::move(address));
        return combined;
    }
    combined.not_advertised = true;
    for (AddressPush& address : addresses) {
        if (!combined.failure) combined.failure = std::move(address.failure);
        if (address.status) combined.status = std::move(address.status);
        combined.not_advertised = combined.not_advertised && address.not_advertised;
    }
    return combined;
}

}  // namespace morvik::network
