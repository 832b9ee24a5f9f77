// Both pulls: the upstream of a branch from the configuration, the fetch of its remote, the
// fast-forward, and the messages.
#include "jobs/pull.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "core/unicode_text.hpp"
#include "equiv/count_noun.hpp"
#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/changes/fast_forward.hpp"
#include "git/opening/open_repo.hpp"
#include "network/fetch_remote.hpp"

namespace morvik::jobs {
namespace {

// A local branch with its upstream as the configuration words it. The defaulted comparison goes by
// branch first, which gives a pull of every branch its order.
struct Tracked {
    std::string branch;
    std::string remote;
    std::string tracking;  // {remote}/{the merge reference without refs/heads/}
    friend auto operator<=>(const Tracked&, const Tracked&) = default;
};

// The text of a configuration key. A missing key and a failed read both come back as none, so
// callers can't tell them apart.
std::optional<std::string> config_text(git_config* config, const std::string& key) {
    git_buf value = GIT_BUF_INIT;
    if (git_config_get_string_buf(&value, config, key.c_str()) < 0) {
        // A missing key is an ordinary answer here; clearing libgit2's error keeps it from turning
        // up in a later, unrelated message.
        git_error_clear();
        return std::nullopt;
    }
    std::string text{value.ptr, value.size};
    git_buf_dispose(&value);
    return text;
}

// None for a branch without a remote (or tracking a local branch, ".") or a merge reference.
std::optional<Tracked> upstream_of(git_config* config, const std::string& branch) {
    auto remote = config_text(config, "branch." + branch + ".remote");
    auto merge = config_text(config, "branch." + branch + ".merge");
    if (!remote || *remote == "." || !merge) return std::nullopt;
    std::string_view short_name = *merge;
    // The prefix is 11 characters long: refs/heads/main on origin gives origin/main, and
    // refs/heads/fix/a gives origin/fix/a. A reference outside refs/heads/ keeps its full name.
    if (short_name.starts_with("refs/heads/")) short_name.remove_prefix(11);
    return Tracked{branch, *remote, fmt::format("{}/{}", *remote, short_name)};
}

// Reads from a snapshot, so that the remote and merge values of the branches belong to one state
// of the configuration even when something writes to it meanwhile.
Result<git::Config> read_config(git_repository* repo) {
    git_config* raw = nullptr;
    if (int rc = git_repository_config_snapshot(&raw, repo); rc < 0)
        return fail(git::take_git_error(rc).text());
    return git::Config{raw};
}

// Whether the local branch is there; is it HEAD.
Result<bool> branch_is_head(git_repository* repo, const std::string& branch) {
    git_reference* raw = nullptr;
    if (git_branch_lookup(&raw, repo, branch.c_str(), GIT_BRANCH_LOCAL) < 0) {
        git_error_clear();
        return fail(fmt::format("no such branch: {}", branch));
    }
    git::Reference ref{raw};
    // libgit2 answers 1 for yes, 0 for no and a negative code for a failure; the comparison takes
    // a failure as "not HEAD".
    return git_branch_is_head(ref.get()) == 1;
}

// After the fetch: the branch may have gone meanwhile; the repository is closed again at once.
Result<bool> still_there_as_head(const std::string& path, const std::string& branch) {
    auto repo = git::open_repo_at(path);
    if (!repo) return fail(repo.error());
    return branch_is_head(repo->get(), branch);
}

// Must run before the fetch, since its result names the remote to fetch. Here branch_is_head
// serves just to tell a missing branch from one that tracks nothing; whether it is HEAD is asked
// again after the fetch.
Result<Tracked> tracked_branch(const std::string& path, const std::string& branch) {
    auto repo = git::open_repo_at(path);
    if (!repo) return fail(repo.error());
    if (auto found = branch_is_head(repo->get(), branch); !found) return fail(found.error());
    auto config = read_config(repo->get());
    if (!config) return fail(config.error());
    auto upstream = upstream_of(config->get(), branch);
    if (!upstream)
        return fail(
            fmt::format("{} doesn't track anything: publish it, or track a remote branch, first", branch));
    return *upstream;
}

// The local branches that have an upstream, sorted. Those without one are left out without a word,
// while a failing iteration gives up the whole list.
Result<std::vector<Tracked>> tracked_branches(const std::string& path) {
    auto repo = git::open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto config = read_config(repo->get());
    if (!config) return fail(config.error());
    git_branch_iterator* raw = nullptr;
    if (int rc = git_branch_iterator_new(&raw, repo->get(), GIT_BRANCH_LOCAL); rc < 0)
        return fail(git::take_git_error(rc).text());
    git::BranchIterator branches{raw};
    std::vector<Tracked> tracked;
    for (;;) {
        git_reference* next = nullptr;
        git_branch_t type;
        int rc = git_branch_next(&next, &type, branches.get());
        // GIT_ITEROVER is itself negative, so the end of the list has to be recognised before the
        // check for errors.
        if (rc == GIT_ITEROVER) break;
        if (rc < 0) return fail(git::take_git_error(rc).text());
        // Takes ownership at once, so that the reference is freed on the continue below as well.
        git::Reference ref{next};
        const char* name = nullptr;
        // A branch whose name can't be read or isn't valid UTF-8 is passed over: it is neither
        // pulled nor named among the skipped.
        if (git_branch_name(&name, ref.get()) < 0 || !is_valid_utf8(name)) {
            git_error_clear();
            continue;
        }
        if (auto upstream = upstream_of(config->get(), name)) tracked.push_back(std::move(*upstream));
    }
    std::sort(tracked.begin(), tracked.end());
    return tracked;
}

Status fetch(const std::string& path, const std::string& remote, network::RemoteAccess& access) {
    auto fetched = network::fetch_remote(path, remote, access.settings, access.working_copy,
                                         access.passphrases, access.asker);
    if (!fetched) return fail(fetched.error());
    return {};
}

// Cuts the tail off as often as it is repeated at the end. The tail must not be empty: every text
// ends with an empty one, so the loop would never finish.
std::string without_trailing(std::string text, std::string_view tail) {
    while (text.ends_with(tail)) text.resize(text.size() - tail.size());
    return text;
}

}  // namespace

Result<equiv::Outcome> pull_branch(const std::string& path, const std::string& branch,
                                   network::RemoteAccess& access) {
    const std::string prefix = network::network_prefix(access.settings);
    auto tracked = tracked_branch(path, branch);
    if (!tracked) return fail(tracked.error());
    if (auto fetched = fetch(path, tracked->remote, access); !fetched) return fail(fetched.error());
    // Fails when the branch went away during the fetch. Otherwise the answer has no say in the
    // move and just picks the commands reported below.
    auto is_head = still_there_as_head(path, branch);
    if (!is_head) return fail(is_head.error());
    auto moved = git::fast_forward_branch(path, branch, tracked->tracking);
    // Two layers: the outer one holds a refusal or failure, the inner optional is empty when there
    // was nothing to move.
    if (!moved) return fail(moved.error());

    const std::string pull_line = prefix + equiv::git_command_line({"pull", "--ff-only"});
    const std::string fetch_line = prefix + equiv::git_command_line({"fetch", tracked->remote});
    if (!*moved)
        return equiv::Outcome{
            fmt::format("Already up to date: {} has everything on {}.", branch, tracked->tracking),
            {*is_head ? pull_line : fetch_line}};
    // For HEAD a single pull line covers both steps. Another branch can't be pulled without
    // checking it out, so it gets the fetch line and then the command that fast_forward_branch
    // reports for the move.
    std::vector<std::string> commands =
        *is_head ? std::vector{pull_line} : std::vector{fetch_line, (*moved)->command};
    return equiv::Outcome{
        fmt::format("Pulled {} into {} (fast-forward to {}).", equiv::count_noun((*moved)->count, "commit"),
                    branch, tracked->tracking),
        std::move(commands)};
}

// Works in two rounds, all fetches and then all moves. A failed fetch ends the pull, whereas a
// branch that can't be moved is noted and the next one gets its turn.
Result<equiv::Outcome> pull_all_branches(const std::string& path, network::RemoteAccess& access) {
    const std::string prefix = network::network_prefix(access.settings);
    auto tracked = tracked_branches(path);
    if (!tracked) return fail(tracked.error());
    if (tracked->empty())
        return fail("no branch here tracks anything: publish one, or track a remote branch, first");

    std::vector<std::string> remotes;
    for (const auto& record : *tracked) remotes.push_back(record.remote);
    // unique drops neighbours alone, so equal names must be brought together first: origin, fork,
    // origin becomes fork, origin, origin and then fork, origin.
    std::sort(remotes.begin(), remotes.end());
    remotes.erase(std::unique(remotes.begin(), remotes.end()), remotes.end());
    equiv::Outcome outcome;
    for (const auto& remote : remotes) {
        // No branch has moved yet at this point, so returning here leaves the local branches where
        // they were.
        if (auto fetched = fetch(path, remote, access); !fetched) return fail(fetched.error());
        outcome.commands.push_back(prefix + equiv::git_command_line({"fetch", remote}));
    }

    std::vector<std::string> pulled, skipped;
    for (const auto& record : *tracked) {
        auto moved = git::fast_forward_branch(path, record.branch, record.tracking);
        if (!moved) {
            // The closing sentence suits the pull of a single branch; in this list, where other
            // branches may have moved, it would mislead.
            skipped.push_back(fmt::format(
                "{}: {}", record.branch, without_trailing(moved.error(), " Fetched; nothing else changed.")));
        } else if (*moved) {
            // A branch that was already up to date reaches neither list and adds no command.
            pulled.push_back(fmt::format("{} ({})", record.branch, (*moved)->count));
            outcome.commands.push_back((*moved)->command);
        }
    }
    // With dev moved by 1 commit and main by 3, this reads "Pulled 2 branches: dev (1), main (3)."
    outcome.message = pulled.empty() ? "Already up to date: no branch is behind what it tracks."
                                     : fmt::format("Pulled {} branch{}: {}.", pulled.size(),
                                                   pulled.size() == 1 ? "" : "es", fmt::join(pulled, ", "));
    if (!skipped.empty()) {
        outcome.message += fmt::format(" Skipped {}: {}", skipped.size(), fmt::join(skipped, "; "));
        // A refusal that ends its own sentence gets no second full stop.
        if (!outcome.message.ends_with('.')) outcome.message += '.';
    }
    return outcome;
}

}  // namespace morvik::jobs
