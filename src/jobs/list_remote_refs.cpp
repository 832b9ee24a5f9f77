#include "jobs/list_remote_refs.hpp"

#include <fmt/format.h>

#include "git/git_error.hpp"
#include "git/handles.hpp"
#include "git/open_repo.hpp"
#include "jobs/passphrase_retry.hpp"

namespace morvik::jobs {

Result<AdvertisedRefs> list_remote_refs(const std::string& path, const std::string& remote,
                                        RemoteAccess& access) {
    auto repo = git::open_repo_at(path);
    if (!repo) return fail(repo.error());
    git_remote* raw = nullptr;
    if (int rc = git_remote_lookup(&raw, repo->get(), remote.c_str()); rc < 0)
        return fail(fmt::format("no remote named {}: {}", remote, git::take_git_error(rc).text()));
    git::Remote handle{raw};
    const auto called = call_with_passphrase_retries(access, [&](RemoteCallbacks& callbacks) {
        git_remote_callbacks set = callbacks.callbacks();
        return git_remote_connect(handle.get(), GIT_DIRECTION_FETCH, &set, nullptr, nullptr);
    });
    if (called.failure) return fail(fmt::format("could not reach {}: {}", remote, called.failure->text()));
    auto heads = advertised_heads(handle.get());
    git_remote_disconnect(handle.get());
    if (!heads) return fail(heads.error());
    return split_advertised_refs(*heads);
}

}  // namespace morvik::jobs
