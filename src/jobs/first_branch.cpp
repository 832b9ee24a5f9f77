// Choosing and setting up the first branch of an empty clone.
#include "jobs/first_branch.hpp"

#include <fmt/format.h>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/ref_names.hpp"

namespace morvik::jobs {
namespace {

// What git itself falls back to, and also the branch whose settings track_on_origin removes when
// another name is chosen.
constexpr const char* git_default_branch = "master";

// Never fails: with init.defaultBranch set to "main" it answers "main"; when that is unset, or
// check_ref_name refuses it, it answers "master".
std::string configured_first_branch(git_config* config) {
    git::Buf value;
    if (git_config_get_string_buf(&value.raw, config, "init.defaultBranch") < 0) {
        git_error_clear();
        return git_default_branch;
    }
    auto checked = git::check_ref_name(git::RefKind::Branch, std::string(value.raw.ptr, value.raw.size));
    return checked ? *checked : git_default_branch;
}

Result<void> track_on_origin(git_config* config, const std::string& branch) {
    if (branch != git_default_branch)
        for (const char* key : {"branch.master.remote", "branch.master.merge"})
            if (int rc = git_config_delete_entry(config, key); rc < 0 && rc != GIT_ENOTFOUND)
                return fail(git::take_git_error(rc).text());
    git_error_clear();
    const std::string merge = "refs/heads/" + branch;
    if (int rc = git_config_set_string(config, fmt::format("branch.{}.remote", branch).c_str(), "origin");
        rc < 0)
        return fail(git::take_git_error(rc).text());
    if (int rc = git_config_set_string(config, fmt::format("branch.{}.merge", branch).c_str(), merge.c_str());
        rc < 0)
        return fail(git::take_git_error(rc).text());
    return {};
}

}  // namespace

Result<std::string> set_up_first_branch(const std::string& destination) {
    auto repo = git::open_repo_at(destination);
    if (!repo) return fail(repo.error());
    git_config* raw = nullptr;
    if (int rc = git_repository_config(&raw, repo->get()); rc < 0)
        return fail(git::take_git_error(rc).text());
    git::Config config{raw};
    const std::string branch = configured_first_branch(config.get());
    // The branch need not exist: HEAD may point at an unborn branch, which the first commit
    // creates. Nothing undoes this if writing the tracking settings then fails.
    if (int rc = git_repository_set_head(repo->get(), ("refs/heads/" + branch).c_str()); rc < 0)
        return fail(git::take_git_error(rc).text());
    if (auto tracked = track_on_origin(config.get(), branch); !tracked) return fail(tracked.error());
    return branch;
}

}  // namespace morvik::jobs
