// The clone: its checks of the destination, libgit2's clone, the clean-up after a failure, and
// the message naming what came.
#include "jobs/clone_repository.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/unicode_text.hpp"
#include "core/url_password.hpp"
#include "core/waiting_calls.hpp"
#include "equiv/count_noun.hpp"
#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/opening/libgit2_init.hpp"
#include "git/opening/open_repo.hpp"
#include "jobs/first_branch.hpp"
#include "lfs/lfs_attributes.hpp"
#include "lfs/lfs_pull.hpp"
#include "network/address_nul.hpp"
#include "network/hidden_refs.hpp"
#include "network/job_remote.hpp"
#include "network/local_source.hpp"
#include "network/passphrase_retry.hpp"
#include "network/remote_access.hpp"
#include "network/remote_callbacks.hpp"
#include "submodules/submodule_update.hpp"

namespace morvik::jobs {
namespace {

namespace fs = std::filesystem;

// Where the clone goes: the destination, or the folder a link there names (the link stays, as git
// keeps it), and whether that exists as an empty folder.
struct Destination {
    std::string folder;
    bool existed = false;
};

// A link that leads nowhere cannot be listed: git refuses it too, and keeps it.
Result<Destination> check_destination(const std::string& destination) {
    const std::string refusal = fmt::format(
        "{} already exists and isn't empty: choose another folder. Nothing was cloned.", destination);
    std::error_code error;
    const auto own = fs::symlink_status(destination, error);
    if (error || !fs::exists(own)) return Destination{destination, false};
    std::string folder = destination;
    if (fs::is_symlink(own)) {
        folder = fs::canonical(destination, error).string();
        if (error) return fail(refusal);
    }
    fs::directory_iterator entries{folder, error};
    if (error || entries != fs::directory_iterator{}) return fail(refusal);
    return Destination{folder, true};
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

// ", {branch} checked out", or the remote had no default branch to check out: then which branch
// the clone starts with.
std::string checkout_part(git_repository* repo, const std::string& destination) {
    git_reference* raw = nullptr;
    if (git_repository_head(&raw, repo) == 0) {
        git::Reference head{raw};
        const char* name = git_reference_shorthand(head.get());
        if (git_reference_is_branch(head.get()) && is_valid_utf8(name))
            return fmt::format(", {} checked out", name);
    }
    git_error_clear();
    const std::string empty = ", nothing checked out (the server has no default branch)";
    if (git_repository_head_unborn(repo) != 1) return empty;
    auto first = set_up_first_branch(destination);
    if (!first) return fmt::format("{}; its first branch wasn't set up: {}", empty, first.error());
    return fmt::format("{}, {} set up as its first branch", empty, replace_invalid_utf8(*first));
}

// When HEAD's attributes route files to LFS, their content comes from "origin"; the LFS line is
// added to the commands and what did not come to the notes. True when every file came.
bool clone_lfs_files(git_repository* repo, const std::string& destination, const std::string& command,
                     const lfs::LfsSshContext& context, const network::ProgressSink& progress,
                     equiv::Outcome& outcome, std::vector<std::string>& notes) {
    auto head = lfs::head_commit(repo);
    if (!head || !lfs::attributes_contain(repo, *git_commit_id(head->get()), lfs::uses_lfs_filter))
        return false;
    progress("Fetching Git LFS files…");
    auto pulled =
        lfs::pull_lfs_files(destination, "origin", context, [&](std::string text) { progress(text); });
    if (!pulled) {
        notes.push_back(fmt::format("its Git LFS files weren't fetched: {}", pulled.error()));
        return false;
    }
    outcome.commands.push_back(command);
    if (pulled->still == 0) return true;
    notes.push_back(fmt::format("{} of its Git LFS files {} on the server", pulled->still,
                                pulled->still == 1 ? "isn't" : "aren't"));
    return false;
}

// The checkout a clone makes is planned file by file; a stop ends it there.
int stop_checkout(git_checkout_notify_t, const char*, const git_diff_file*, const git_diff_file*,
                  const git_diff_file*, void*) {
    return is_stopping() ? GIT_EUSER : 0;
}

// A clone the program's stop cut short, at whichever step, leaves nothing behind.
std::unexpected<std::string> stopped_clone(const Destination& destination) {
    clean_up(destination.folder, destination.existed);
    return fail("stopped while cloning. Nothing was cloned.");
}

}  // namespace

Result<equiv::Outcome> clone_repository(const CloneRequest& request, network::CredentialSettings settings,
                                        sshtrust::KnownHosts& working_copy,
                                        network::PassphraseProvider passphrases,
                                        sshtrust::JobQuestionAsker asker,
                                        const network::ProgressSink& progress) {
    const std::string url = trim(request.url);
    if (url.empty()) return fail("the URL must not be empty");
    if (auto refused = network::address_nul_refusal(url)) return fail(*refused + ". Nothing was cloned.");
    if (request.destination.empty()) return fail("choose a folder to clone into");
    auto destination = check_destination(request.destination);
    if (!destination) return fail(destination.error());
    // libgit2 knows nothing of shallow histories: it would copy the cut-off history as if it were
    // whole, and the clone would lack the parents of its oldest commits.
    if (network::is_shallow_local_source(url))
        return fail(
            fmt::format("{} is a shallow repository: its history stops short, so it can't be cloned whole. "
                        "Nothing was cloned.",
                        url));

    const std::string prefix = network::network_prefix(settings);
    const lfs::LfsSshContext lfs_context{&working_copy, passphrases, asker, settings.key_path,
                                         settings.use_agent};
    // The submodules share the clone's passphrase cell and questions.
    network::RemoteAccess access{std::move(settings), working_copy, std::move(passphrases), std::move(asker)};
    git::ensure_libgit2_initialised();
    // libgit2 reads neither every spelling git takes of a local address nor git's suffixes; the
    // configuration keeps the address as written.
    const std::string reached = network::reached_address(url);
    const bool bundle = network::is_bundle_address(url);
    network::CloneOrigin origin{url};
    git_repository* raw = nullptr;
    int attempts = 0;
    const auto called =
        network::call_with_passphrase_retries(access, [&](network::RemoteCallbacks& callbacks) {
            // An attempt that failed may have left what it had begun to write.
            if (attempts++ > 0) clean_up(destination->folder, destination->existed);
            callbacks.report_transfer_progress(progress);
            callbacks.reach(url);
            git_clone_options options = GIT_CLONE_OPTIONS_INIT;
            options.fetch_opts.callbacks = callbacks.callbacks();
            options.remote_cb = network::create_clone_origin;
            options.remote_cb_payload = &origin;
            // A repository on this machine, by path or file:// URL, is cloned by linking (or copying)
            // its object files, as git clones a local path, instead of packing its whole history anew.
            // A bundle's objects are taken in by the origin, which reaches its view.
            options.local = bundle ? GIT_CLONE_NO_LOCAL : GIT_CLONE_LOCAL;
            options.checkout_opts.notify_flags = GIT_CHECKOUT_NOTIFY_UPDATED;
            options.checkout_opts.notify_cb = stop_checkout;
            return git_clone(&raw, reached.c_str(), destination->folder.c_str(), &options);
        });
    git::Repository cloned{raw};
    if (is_stopping()) {
        cloned.reset();
        return stopped_clone(*destination);
    }
    if (called.failure) {
        cloned.reset();
        clean_up(destination->folder, destination->existed);
        return fail(fmt::format("clone failed: {}. Nothing was cloned.",
                                without_trailing_stops(called.failure->message)));
    }
    // libgit2's local clone takes every reference; git's leaves out those the source hides.
    network::drop_hidden_refs(cloned.get(), reached);
    const network::RemoteAccess& submodule_access = access;

    std::string shown = replace_invalid_utf8(request.destination);
    std::replace(shown.begin(), shown.end(), '\\', '/');
    std::vector<std::string> arguments{"clone"};
    if (request.submodules) arguments.push_back("--recurse-submodules");
    // A token written in the address stays out of the line, as it does out of the activity log.
    arguments.insert(arguments.end(), {hide_url_passwords(url), shown});
    equiv::Outcome outcome{{}, {prefix + equiv::git_command_line(arguments)}};

    std::vector<std::string> notes;
    std::uint64_t submodules_cloned = 0;
    if (request.submodules)
        submodules::update_submodules_recursively(cloned.get(), "", submodule_access, progress,
                                                  submodules_cloned, notes);
    const std::string lfs_command = prefix + equiv::git_command_line({"-C", shown, "lfs", "pull"});
    bool lfs_fetched = clone_lfs_files(cloned.get(), request.destination, lfs_command, lfs_context, progress,
                                       outcome, notes);
    if (is_stopping()) {
        cloned.reset();
        return stopped_clone(*destination);
    }

    const std::string submodule_part =
        submodules_cloned == 0 ? "" : ", " + equiv::count_noun(submodules_cloned, "submodule");
    outcome.message = fmt::format("Cloned into {}{}{}{}.", request.destination,
                                  checkout_part(cloned.get(), request.destination), submodule_part,
                                  lfs_fetched ? ", Git LFS files fetched" : "");
    if (!notes.empty()) outcome.message += fmt::format(" Not everything came: {}.", fmt::join(notes, "; "));
    return outcome;
}

}  // namespace morvik::jobs
