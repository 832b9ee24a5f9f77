// The clone: its checks of the destination, libgit2's clone, the clean-up after a failure, and
// the message naming what came.
#include "jobs/clone_repository.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/unicode_text.hpp"
#include "equiv/git_command_line.hpp"
#include "git/git_error.hpp"
#include "git/handles.hpp"
#include "git/libgit2_init.hpp"
#include "git/open_repo.hpp"
#include "jobs/remote_access.hpp"
#include "jobs/remote_callbacks.hpp"

namespace morvik::jobs {
namespace {

namespace fs = std::filesystem;

// Whether the destination exists as an empty folder (true), is missing (false), or is in the way.
Result<bool> check_destination(const std::string& destination) {
    std::error_code error;
    auto status = fs::status(destination, error);
    if (error || !fs::exists(status)) return false;
    fs::directory_iterator entries{destination, error};
    if (error || entries != fs::directory_iterator{})
        return fail(fmt::format(
            "{} already exists and isn't empty: choose another folder. Nothing was cloned.", destination));
    return true;
}

// Errors of the removal are ignored: the clone's own failure is what the user needs to hear.
void clean_up(const std::string& destination, bool existed) {
    std::error_code error;
    if (!existed) {
        fs::remove_all(destination, error);
        return;
    }
    std::vector<fs::path> entries;
    for (fs::directory_iterator it{destination, error}, end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    for (const auto& entry : entries) {
        std::error_code ignored;
        if (fs::is_directory(fs::symlink_status(entry, ignored)))
            fs::remove_all(entry, ignored);
        else
            fs::remove(entry, ignored);
    }
}

std::string without_trailing_stops(std::string message) {
    while (!message.empty() && message.back() == '.') message.pop_back();
    return message;
}

// ", {branch} checked out", or the remote had no default branch to check out.
std::string checkout_part(git_repository* repo) {
    git_reference* raw = nullptr;
    if (git_repository_head(&raw, repo) == 0) {
        git::Reference head{raw};
        const char* name = git_reference_shorthand(head.get());
        if (git_reference_is_branch(head.get()) && is_valid_utf8(name))
            return fmt::format(", {} checked out", name);
    }
    git_error_clear();
    return ", nothing checked out (the server has no default branch)";
}

int count_submodule(git_submodule*, const char*, void* payload) {
    ++*static_cast<std::size_t*>(payload);
    return 0;
}

// TODO(#26): update_submodules_recursively clones, checks out and counts the submodules; until
// then a clone asked for them says that none came.
void clone_submodules(git_repository* repo, std::vector<std::string>& notes) {
    std::size_t count = 0;
    if (git_submodule_foreach(repo, count_submodule, &count) < 0) git_error_clear();
    if (count > 0) notes.push_back("its submodules weren't cloned: submodule updates aren't built yet");
}

}  // namespace

Result<equiv::Outcome> clone_repository(const CloneRequest& request, CredentialSettings settings,
                                        sshtrust::KnownHosts& working_copy, PassphraseProvider passphrases,
                                        sshtrust::JobQuestionAsker asker, const ProgressSink& progress) {
    const std::string url = trim(request.url);
    if (url.empty()) return fail("the URL must not be empty");
    if (request.destination.empty()) return fail("choose a folder to clone into");
    auto existed = check_destination(request.destination);
    if (!existed) return fail(existed.error());

    const std::string prefix = network_prefix(settings);
    auto callbacks =
        build_remote_callbacks(std::move(settings), working_copy, std::move(passphrases), std::move(asker));
    callbacks->report_transfer_progress(progress);
    git::ensure_libgit2_initialised();
    git_clone_options options = GIT_CLONE_OPTIONS_INIT;
    options.fetch_opts.callbacks = callbacks->callbacks();
    git_repository* raw = nullptr;
    int rc = git_clone(&raw, url.c_str(), request.destination.c_str(), &options);
    std::optional<git::GitError> failure;
    if (rc < 0) failure = git::take_git_error(rc);
    git::Repository cloned{raw};
    callbacks->record_host_keys_into(working_copy);
    if (failure) {
        cloned.reset();
        clean_up(request.destination, *existed);
        return fail(
            fmt::format("clone failed: {}. Nothing was cloned.", without_trailing_stops(failure->message)));
    }

    std::string shown = replace_invalid_utf8(request.destination);
    std::replace(shown.begin(), shown.end(), '\\', '/');
    std::vector<std::string> arguments{"clone"};
    if (request.submodules) arguments.push_back("--recurse-submodules");
    arguments.insert(arguments.end(), {url, shown});
    equiv::Outcome outcome{{}, {prefix + equiv::git_command_line(arguments)}};

    std::vector<std::string> notes;
    if (request.submodules) clone_submodules(cloned.get(), notes);
    // TODO(#30): when HEAD's attributes name filter=lfs, publish "Fetching Git LFS files…", get
    // them with pull_lfs_files and add "git -C {destination} lfs pull"; nothing is fetched yet.

    outcome.message = fmt::format("Cloned into {}{}.", request.destination, checkout_part(cloned.get()));
    if (!notes.empty()) outcome.message += fmt::format(" Not everything came: {}.", fmt::join(notes, "; "));
    return outcome;
}

}  // namespace morvik::jobs
