// One fetch of one remote and the summary of what it changed.
#include "network/fetch_remote.hpp"

#include <fmt/format.h>

#include "git/base/git_error.hpp"
#include "git/opening/open_repo.hpp"
#include "network/advertised_refs.hpp"
#include "network/job_remote.hpp"
#include "network/local_pack_links.hpp"
#include "network/passphrase_retry.hpp"
#include "network/remote_check_recorder.hpp"

namespace morvik::network {

Result<FetchSummary> fetch_remote(const std::string& path, const std::string& remote,
                                  CredentialSettings settings, sshtrust::KnownHosts& working_copy,
                                  PassphraseProvider passphrases, sshtrust::JobQuestionAsker asker) {
    auto repo = git::open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto before = remote_tracking_refs(repo->get(), remote);
    if (!before) return fail(before.error());
    auto found = open_job_remote(repo->get(), remote, GIT_DIRECTION_FETCH);
    if (!found) return fail(fmt::format("no remote named {}: {}", remote, found.error().text()));

    // A key trusted during a fetch that then failed is kept all the same.
    RemoteAccess access{std::move(settings), working_copy, std::move(passphrases), std::move(asker)};
    const std::string url = git_remote_url(found->handle.get());
    // A view shows part of its source: linking the source's packs would bring what it hides.
    if (!found->view) link_local_packs(repo->get(), url);
    const auto called = call_with_passphrase_retries(access, [&](RemoteCallbacks& callbacks) {
        callbacks.reach(url);
        git_fetch_options options = GIT_FETCH_OPTIONS_INIT;
        options.callbacks = callbacks.callbacks();
        return fetch_job_remote(*found, remote, options);
    });
    if (called.failure) return fail(fmt::format("fetch failed: {}", called.failure->text()));

    // libgit2 keeps the advertisement after the fetch disconnected; the recorder costs no
    // connection of its own.
    if (auto heads = advertised_heads(found->handle.get()); heads && !heads->empty())
        notify_recorder(remote, split_advertised_refs(*heads));
    auto after = remote_tracking_refs(repo->get(), remote);
    if (!after) return fail(after.error());
    return count_fetched_commits(repo->get(), *before, *after);
}

}  // namespace morvik::network
