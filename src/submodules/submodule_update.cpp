// One submodule update: keep an unreferenced checkout, the update with init and a safe checkout, then read
// the submodule's HEAD again to say what really happened.
#include "submodules/submodule_update.hpp"

#include <fmt/format.h>

#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/kept/kept_list.hpp"
#include "git/kept/kept_refs.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/reference_iteration.hpp"
#include "git/work_tree/read_submodules.hpp"
#include "git/work_tree/submodule_names.hpp"
#include "network/remote_callbacks.hpp"
#include "submodules/update_one_submodule.hpp"

namespace morvik::submodules {
namespace {

constexpr const char* kept_checkout_reflog_message = "morvik: a submodule's commit, before updating it";

// The text is placed inside longer entries that bring their own punctuation, so "not found.."
// becomes "not found".
std::string message_without_stops(int rc) {
    std::string message = git::take_git_error(rc).message;
    while (!message.empty() && message.back() == '.') message.pop_back();
    return message;
}

// The submodule's repository with the configuration write order set; none when not set up.
std::optional<git::Repository> open_submodule(git_submodule* submodule) {
    // Callers get the same empty answer whether the submodule isn't set up or its repository can't
    // be prepared, and treat both as nothing to open.
    git_repository* raw = nullptr;
    if (git_submodule_open(&raw, submodule) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    auto repo = git::keep_config_writes_local(git::Repository{raw});
    if (!repo) return std::nullopt;
    return std::move(*repo);
}

// Gives the commit that is checked out, on a branch or detached. It is empty when HEAD can't be
// resolved, for instance before a first commit.
std::optional<git_oid> head_target(git_repository* repo) {
    git_reference* raw = nullptr;
    if (git_repository_head(&raw, repo) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::Reference head{raw};
    const git_oid* target = git_reference_target(head.get());
    if (!target) return std::nullopt;
    return *target;
}

// Whether some reference (any namespace, kept ones included) leads to the commit.
bool referenced(git_repository* repo, const git_oid& commit) {
    // Filled with the commit behind each reference, so an annotated tag counts through the commit
    // it leads to. References that lead to no commit are skipped.
    std::vector<git_oid> targets;
    auto listed = git::for_each_reference(repo, [&](git_reference* ref) -> Status {
        git_object* peeled = nullptr;
        if (git_reference_peel(&peeled, ref, GIT_OBJECT_COMMIT) < 0) {
            git_error_clear();
            return {};
        }
        git::Object object{peeled};
        targets.push_back(*git_object_id(object.get()));
        return {};
    });
    // When the references can't be read, the commit counts as unreferenced. The price is one kept
    // reference too many, where the other answer could lose the commit.
    if (!listed) return false;
    // A reference directly on the commit settles it without walking the graph, and the
    // reachability query below asks about descendants.
    for (const git_oid& target : targets)
        if (git_oid_equal(&target, &commit)) return true;
    if (targets.empty()) return false;
    // Only a clear yes counts; an error code is negative and so leads to keeping the commit.
    return git_graph_reachable_from_any(repo, &commit, targets.data(), targets.size()) == 1;
}

// Names the reference made for an otherwise unreachable checkout. `id` is the full text, needed
// for the update-ref command, and is shortened only in the message.
struct KeptCheckout {
    std::string refname;
    std::string id;
};

// Keeps the checked-out commit when no reference contains it, so the update loses nothing.
Result<std::optional<KeptCheckout>> keep_unreferenced_checkout(git_submodule* submodule) {
    auto repo = open_submodule(submodule);
    // Success with an empty value means there was nothing to keep; an error means keeping failed,
    // and update_one then doesn't go on to the update.
    if (!repo) return std::optional<KeptCheckout>{};
    auto head = head_target(repo->get());
    if (!head || referenced(repo->get(), *head)) return std::optional<KeptCheckout>{};
    auto kept = git::keep_ref(repo->get(), std::string(git::kept_branch_prefix) + "HEAD/", *head,
                              kept_checkout_reflog_message);
    if (!kept) return fail(kept.error());
    return std::optional<KeptCheckout>{KeptCheckout{kept->refname, git::oid_text(*head)}};
}

// The update with init (update_one_submodule); the error message without its final full stops.
std::optional<std::string> run_update(git_submodule* submodule, const SubmoduleNetwork& network) {
    // Has to outlive the update, since the fetch options below work through it.
    auto callbacks = network::build_remote_callbacks(network.settings, network.working_copy,
                                                     network.passphrases, network.asker);
    if (const char* url = git_submodule_url(submodule)) callbacks->reach(url);
    git_fetch_options fetch = GIT_FETCH_OPTIONS_INIT;
    fetch.callbacks = callbacks->callbacks();
    const int rc = update_one_submodule(submodule, fetch);
    std::optional<std::string> failure;
    // Read straight after the update, because later libgit2 calls could replace its last error.
    if (rc < 0) failure = message_without_stops(rc);
    // Runs after a failed update too, so host-key events from that attempt are still recorded.
    callbacks->record_host_keys_into(network.working_copy);
    return failure;
}

// The "--" keeps a path that starts with a dash from being read as an option.
std::string update_command_line(const SubmoduleNetwork& network, const std::string& path) {
    return network::network_prefix(network.settings) +
           equiv::git_command_line({"submodule", "update", "--init", "--", path});
}

// A chosen submodule is updated unless it is in step or has changes, and only the latter sets
// `left_for_changes`. One that wasn't chosen is updated only below an updated parent, when not set
// up or moved. The flag isn't written on that second path, so the caller must start it at false.
bool should_update(const SubmoduleUpdateContext& context, const std::string& path, const std::string& state,
                   bool parent_updated, bool& left_for_changes) {
    const bool chosen = std::find(context.chosen.begin(), context.chosen.end(), path) != context.chosen.end();
    if (chosen) {
        left_for_changes = state == git::kChanged;
        return state != git::kChanged && state != git::kInSync;
    }
    return parent_updated && (state == git::kNotSetUp || state == git::kMoved);
}

// The lock files the update takes, found before its first change: the submodule's own index and
// HEAD, which the checkout and the move write; for one not set up yet, the parent's configuration,
// which its set-up writes.
Status require_update_locks_free(git_submodule* submodule) {
    if (auto repo = open_submodule(submodule))
        return git::require_no_lock_files(repo->get(), {.index = true, .head = true});
    // A submodule that can't be opened has no index or HEAD of its own to test, so its owner is
    // tested instead.
    return git::require_no_lock_files(git_submodule_owner(submodule), {.config = true});
}

// Updates one chosen submodule and words its entry; whether it now has the recorded commit.
bool update_one(git_submodule* submodule, const std::string& path, const std::string& state,
                SubmoduleUpdateContext& context) {
    // Locks are tested first, then the old checkout is kept, and only then does the update move
    // HEAD; keeping it later would read the new commit. Each failure adds one entry to `left` and
    // returns false, so the caller doesn't bring nested submodules along because of this one.
    if (auto free = require_update_locks_free(submodule); !free) {
        context.left.push_back(fmt::format("{}: {}", path, free.error()));
        return false;
    }
    auto kept = keep_unreferenced_checkout(submodule);
    if (!kept) {
        context.left.push_back(fmt::format("{}: {}", path, kept.error()));
        return false;
    }
    if (auto failure = run_update(submodule, context.network)) {
        context.left.push_back(fmt::format("{}: {}", path, *failure));
        return false;
    }
    // The commit that the parent's HEAD records for this path, which is the goal of the update.
    const git_oid* recorded = git_submodule_head_id(submodule);
    const std::string target = git::short_commit(recorded);
    // Opened again because the update may just have set the repository up, and its HEAD has to be
    // read afresh.
    auto repo = open_submodule(submodule);
    const auto now = repo ? head_target(repo->get()) : std::nullopt;
    // A successful return code isn't taken as proof: HEAD must equal the recorded commit. When the
    // parent's HEAD records none, there is nothing to compare and the test is skipped.
    if (recorded && !(now && git_oid_equal(&*now, recorded))) {
        context.left.push_back(fmt::format("{}: checked out {} instead of the recorded {}", path,
                                           now ? git::short_commit(&*now) : "nothing", target));
        return false;
    }
    std::string entry = state == git::kNotSetUp ? fmt::format("{} (set up at {})", path, target)
                                                : fmt::format("{} (to {})", path, target);
    if (*kept) {
        const auto& [refname, id] = **kept;
        // Both forms of the entry end in ")", so inserting one place before the end stays inside
        // the brackets: "lib (to 1a2b3c4)" becomes "lib (to 1a2b3c4; 9f8e7d6 kept as …)".
        entry.insert(entry.size() - 1, fmt::format("; {} kept as {}", id.substr(0, 7), refname));
        // Goes in before the update's command line, matching the order in which the work was done.
        context.commands.push_back(equiv::git_command_line({"-C", path, "update-ref", refname, id}));
    }
    context.updated.push_back(std::move(entry));
    context.commands.push_back(update_command_line(context.network, path));
    return true;
}

}  // namespace

// Walks the whole tree of submodules, going below those it didn't update as well, because a chosen
// path may lie deeper. Results gather in the one shared context.
void update_chosen_submodules(git_repository* repo, const std::string& prefix, bool parent_updated,
                              SubmoduleUpdateContext& context) {
    git::for_each_submodule(repo, prefix,
                            [&](git_submodule* submodule, const std::string&, const std::string& path) {
                                // The rows date from before the update, so a nested submodule that
                                // appears only once its parent is set up has no row. It is treated
                                // as not set up, which lets should_update accept it below an
                                // updated parent.
                                const git::SubmoduleRow* row = git::find_row(context.rows, path);
                                const std::string state = row ? row->state : git::kNotSetUp;
                                bool left_for_changes = false;
                                bool updated = false;
                                if (should_update(context, path, state, parent_updated, left_for_changes))
                                    updated = update_one(submodule, path, state, context);
                                else if (left_for_changes)
                                    context.left.push_back(fmt::format("{}: has changes of its own", path));
                                // Opened after the update, so a submodule set up a moment ago
                                // already shows its nested ones. The prefix turns "sub" inside
                                // "libs/a" into "libs/a/sub", the full form used by `chosen` and
                                // the rows.
                                if (auto nested = open_submodule(submodule))
                                    update_chosen_submodules(nested->get(), path + "/", updated, context);
                            });
}

// Takes each submodule without looking at rows or a choice, and calls run_update directly, without
// the lock test, the kept checkout or the HEAD comparison of update_one.
void update_submodules_recursively(git_repository* repo, const std::string& prefix,
                                   const SubmoduleNetwork& network,
                                   const std::function<void(const std::string&)>& progress,
                                   std::uint64_t& counter, std::vector<std::string>& warnings) {
    git::for_each_submodule(
        repo, prefix, [&](git_submodule* submodule, const std::string&, const std::string& path) {
            progress(fmt::format("Cloning submodule {}…", path));
            // A failure ends only this submodule's branch of the tree; its siblings are still
            // tried.
            if (auto failure = run_update(submodule, network)) {
                warnings.push_back(fmt::format("submodule {} wasn't fetched: {}", path, *failure));
                return;
            }
            // Shared by reference across all levels, so it ends as the total of successful
            // updates, nested ones included.
            ++counter;
            if (auto nested = open_submodule(submodule))
                update_submodules_recursively(nested->get(), path + "/", network, progress, counter,
                                              warnings);
        });
}

}  // namespace morvik::submodules
