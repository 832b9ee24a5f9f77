// Setting and removing a branch's upstream.
#include "git/changes/branch_upstream.hpp"

#include <fmt/format.h>

#include "equiv/git_command_line.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/file_safety/lock_files.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/branch_lookup.hpp"
#include "git/references/branch_tracking.hpp"
#include "git/references/ref_names.hpp"

namespace morvik::git {
namespace {

// False also stands for a read that failed; the message is cleared because no error is passed on.
bool has_merge_entry(git_config* config, const std::string& branch) {
    const std::string key = fmt::format("branch.{}.merge", branch);
    git_config_entry* raw = nullptr;
    if (git_config_get_entry(&raw, config, key.c_str()) < 0) {
        git_error_clear();
        return false;
    }
    // The caller owns an entry got this way, and the wrapper frees it on return.
    ConfigEntry entry{raw};
    return true;
}

}  // namespace

Result<equiv::Outcome> set_upstream(const std::string& path, const std::string& branch,
                                    const std::string& upstream) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto ref = lookup_branch(repo->get(), branch);
    if (!ref) return fail(ref.error());
    // Only existence matters here, so the reference found is dropped; tracking is then set by
    // name.
    if (!lookup_branch(repo->get(), upstream, GIT_BRANCH_REMOTE))
        return fail(fmt::format("no such remote branch: {}", upstream));
    // Checked after both lookups and before the first write, so a wrong name is reported ahead of
    // a lock and a held lock leaves the configuration untouched.
    if (auto free = require_no_lock_files(repo->get(), {.config = true}); !free) return fail(free.error());
    if (auto tracked = track_remote_branch(ref->get(), upstream); !tracked)
        return fail(tracked.error().text());
    return equiv::Outcome{
        fmt::format("{} now tracks {}.", branch, upstream),
        {equiv::git_command_line({"branch", fmt::format("--set-upstream-to={}", upstream), branch})}};
}

Result<equiv::Outcome> unset_upstream(const std::string& path, const std::string& branch) {
    auto repo = open_repo_at(path);
    if (!repo) return fail(repo.error());
    auto ref = lookup_branch(repo->get(), branch);
    if (!ref) return fail(ref.error());
    git_config* raw_config = nullptr;
    if (int rc = git_repository_config(&raw_config, repo->get()); rc < 0)
        return fail(take_git_error(rc).text());
    Config config{raw_config};
    // The configuration entry decides whether there is something to remove, not the upstream's
    // name, which may be none even when the entry exists. Without the entry the call succeeds
    // before any lock is looked at.
    if (!has_merge_entry(config.get(), branch))
        return equiv::Outcome{fmt::format("{} tracks nothing.", branch), {}};
    if (auto free = require_no_lock_files(repo->get(), {.config = true}); !free) return fail(free.error());
    // Read before the removal, as the settings that tell the name are gone afterwards.
    const std::optional<std::string> upstream = upstream_name(ref->get());
    // A null name makes libgit2 remove the branch's upstream settings.
    if (int rc = git_branch_set_upstream(ref->get(), nullptr); rc < 0) return fail(take_git_error(rc).text());
    return equiv::Outcome{upstream ? fmt::format("{} no longer tracks {}.", branch, *upstream)
                                   : fmt::format("{} no longer tracks anything.", branch),
                          {equiv::git_command_line({"branch", "--unset-upstream", branch})}};
}

std::optional<ConfiguredUpstream> configured_upstream(git_repository* repo, const std::string& branch) {
    // The libgit2 calls below take the full reference name, not the short one.
    const std::string local = "refs/heads/" + branch;
    Buf remote;
    Buf merge;
    // Both halves are needed: a remote without a merge entry, or the reverse, counts as no
    // upstream.
    if (git_branch_upstream_remote(&remote.raw, repo, local.c_str()) < 0 ||
        git_branch_upstream_merge(&merge.raw, repo, local.c_str()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    std::string merged{merge.raw.ptr, merge.raw.size};
    // The merge setting holds a full reference name: "refs/heads/feature/login" becomes
    // "feature/login", while a name outside "refs/heads/" is returned whole.
    if (merged.starts_with("refs/heads/")) merged.erase(0, std::string_view{"refs/heads/"}.size());
    return ConfiguredUpstream{std::string{remote.raw.ptr, remote.raw.size}, std::move(merged)};
}

}  // namespace morvik::git
