#include "jobs/push_refspec.hpp"

#include <fmt/format.h>

#include "git/handles.hpp"
#include "jobs/passphrase_retry.hpp"

namespace morvik::jobs {

Result<PushResult> push_refspec(git_repository* repo, const std::string& remote, const std::string& refspec,
                                RemoteAccess& access) {
    git_remote* raw = nullptr;
    if (git_remote_lookup(&raw, repo, remote.c_str()) < 0) {
        git_error_clear();
        return fail(fmt::format("no remote named {}", remote));
    }
    git::Remote handle{raw};
    std::string spec = refspec;
    char* specs[] = {spec.data()};
    const git_strarray refspecs{specs, 1};
    auto called = call_with_passphrase_retries(access, [&](RemoteCallbacks& callbacks) {
        callbacks.collect_push_status();
        git_push_options options = GIT_PUSH_OPTIONS_INIT;
        options.callbacks = callbacks.callbacks();
        // Upload alone: libgit2's push would then move the remote-tracking branches itself and
        // answer a failure of that local step as the push's, although the remote took it. The
        // callers make that step their own.
        git_remote_disconnect(handle.get());  // what an attempt before it left open
        return git_remote_upload(handle.get(), &refspecs, &options);
    });
    git_remote_disconnect(handle.get());
    PushResult result;
    result.failure = std::move(called.failure);
    result.status = called.callbacks->push_status();
    return result;
}

}  // namespace morvik::jobs
