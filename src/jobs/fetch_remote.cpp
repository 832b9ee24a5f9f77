#include "jobs/fetch_remote.hpp"

#include <fmt/format.h>

#include "git/git_error.hpp"
#include "git/open_repo.hpp"
#include "jobs/advertised_refs.hpp"
#include "jobs/job_remote.hpp"
#include "jobs/remote_callbacks.hpp"
#include "jobs/remote_check_recorder.hpp"

namespace morvik::jobs {

Result<FetchSummary> fetch_remote(const std::string& path, const std::string& remote,
                                  CredentialSettings settings, sshtrust::KnownHosts& working_copy,
                                  PassphraseProvider passphrases, sshtrust::JobQuestionAsker asker) {
    auto repo = git::open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto before = remote_tracking_refs(repo->get(), remote);
    if (!before) return fail(before.error());
    auto found = open_job_remote(repo->get(), remote, GIT_DIRECTION_FETCH);
    if (!found) return fail(fmt::format("no remote named {}: {}", remote, found.error().text()));

    auto callbacks =
        build_remote_callbacks(std::move(settings), working_copy, std::move(passphrases), std::move(asker));
    callbacks->reach(git_remote_url(found->handle.get()));
    git_fetch_options options = GIT_FETCH_OPTIONS_INIT;
    options.callbacks = callbacks->callbacks();
    int rc = fetch_job_remote(*found, remote, options);
    // Read the error before the working copy changes: a key trusted during a fetch that then
    // failed is kept all the same.
    std::optional<git::GitError> failure;
    if (rc < 0) failure = callbacks->failure_of(rc);
    callbacks->record_host_keys_into(working_copy);
    if (failure) return fail(fmt::format("fetch failed: {}", failure->text()));

    // libgit2 keeps the advertisement after the fetch disconnected; the recorder costs no
    // connection of its own.
    if (auto heads = advertised_heads(found->handle.get()); heads && !heads->empty())
        notify_recorder(remote, split_advertised_refs(*heads));
    auto after = remote_tracking_refs(repo->get(), remote);
    if (!after) return fail(after.error());
    return count_fetched_commits(repo->get(), *before, *after);
}

}  // namespace morvik::jobs
