#include "jobs/push_refspec.hpp"

#include <fmt/format.h>

#include "git/handles.hpp"
#include "jobs/remote_callbacks.hpp"

namespace morvik::jobs {

Result<PushResult> push_refspec(git_repository* repo, const std::string& remote, const std::string& refspec,
                                RemoteAccess& access) {
    git_remote* raw = nullptr;
    if (git_remote_lookup(&raw, repo, remote.c_str()) < 0) {
        git_error_clear();
        return fail(fmt::format("no remote named {}", remote));
    }
    git::Remote handle{raw};
    auto callbacks =
        build_remote_callbacks(access.settings, access.working_copy, access.passphrases, access.asker);
    callbacks->collect_push_status();
    git_push_options options = GIT_PUSH_OPTIONS_INIT;
    options.callbacks = callbacks->callbacks();
    std::string spec = refspec;
    char* specs[] = {spec.data()};
    const git_strarray refspecs{specs, 1};
    // Upload alone: libgit2's push would then move the remote-tracking branches itself and answer
    // a failure of that local step as the push's, although the remote took it. The callers make
    // that step their own.
    int rc = git_remote_upload(handle.get(), &refspecs, &options);
    PushResult result;
    if (rc < 0) result.failure = git::take_git_error(rc);
    git_remote_disconnect(handle.get());
    callbacks->record_host_keys_into(access.working_copy);
    result.status = callbacks->push_status();
    return result;
}

}  // namespace morvik::jobs
