// Bringing one submodule to its recorded commit: cloned when missing, then checked out.
#include "submodules/update_one_submodule.hpp"

#include <fmt/format.h>

#include <string>

#include "git/base/handles.hpp"
#include "git/file_safety/links_in_the_way.hpp"
#include "network/job_remote.hpp"

namespace morvik::submodules {
namespace {

// The submodule's repository in the parent's modules folder with its work tree in the parent's,
// as libgit2's update makes it, but without an "origin": the clone writes that (libgit2's own
// writing of it goes through its leaking remote creation).
int init_repository(git_repository** out, const char*, int, void* payload) {
    auto* submodule = static_cast<git_submodule*>(payload);
    git_repository* parent = git_submodule_owner(submodule);
    const std::string folder =
        std::string(git_repository_commondir(parent)) + "modules/" + git_submodule_name(submodule);
    const std::string work_tree = std::string(git_repository_workdir(parent)) + git_submodule_path(submodule);
    git_repository_init_options options = GIT_REPOSITORY_INIT_OPTIONS_INIT;
    options.flags = GIT_REPOSITORY_INIT_MKPATH | GIT_REPOSITORY_INIT_NO_REINIT |
                    GIT_REPOSITORY_INIT_NO_DOTGIT_DIR | GIT_REPOSITORY_INIT_RELATIVE_GITLINK;
    options.workdir_path = work_tree.c_str();
    return git_repository_init_ext(out, folder.c_str(), &options);
}

int clone_submodule(git_submodule* submodule, const git_fetch_options& fetch, git::Repository& cloned) {
    git_repository* parent = git_submodule_owner(submodule);
    // A clone there would be written through the link, outside the work tree.
    if (git::is_beyond_link(git_repository_workdir(parent), git_submodule_path(submodule))) {
        git_error_set_str(
            GIT_ERROR_FILESYSTEM,
            fmt::format("'{}' is beyond a symbolic link", git_submodule_path(submodule)).c_str());
        return GIT_ERROR;
    }
    if (int rc = git_submodule_init(submodule, 0); rc < 0) return rc;
    git_config* raw = nullptr;
    if (int rc = git_repository_config_snapshot(&raw, parent); rc < 0) return rc;
    git::Config config{raw};
    const std::string key = std::string("submodule.") + git_submodule_name(submodule) + ".url";
    const char* url = nullptr;
    if (int rc = git_config_get_string(&url, config.get(), key.c_str()); rc < 0) return rc;
    git_clone_options options = GIT_CLONE_OPTIONS_INIT;
    options.fetch_opts = fetch;
    options.repository_cb = init_repository;
    options.repository_cb_payload = submodule;
    options.remote_cb = network::create_clone_origin;
    // The recorded commit is checked out below, not the remote's default branch.
    options.checkout_opts.checkout_strategy = GIT_CHECKOUT_NONE;
    const std::string path = std::string(git_repository_workdir(parent)) + git_submodule_path(submodule);
    git_repository* clone_raw = nullptr;
    int rc = git_clone(&clone_raw, url, path.c_str(), &options);
    cloned.reset(clone_raw);
    return rc;
}

// The recorded commit in the submodule, fetched from its origin first when it is missing.
int recorded_commit(git_repository* repo, const git_oid& id, const git_fetch_options& fetch,
                    git::Commit& commit) {
    git_commit* raw = nullptr;
    int rc = git_commit_lookup(&raw, repo, &id);
    if (rc == GIT_ENOTFOUND) {
        git_error_clear();
        auto remote = network::open_job_remote(repo, "origin", GIT_DIRECTION_FETCH);
        if (!remote) {
            git_error_set_str(remote.error().klass, remote.error().message.c_str());
            return remote.error().code;
        }
        git_fetch_options options = fetch;
        if ((rc = network::fetch_job_remote(*remote, "origin", options)) < 0) return rc;
        rc = git_commit_lookup(&raw, repo, &id);
    }
    commit.reset(raw);
    return rc;
}

}  // namespace

int update_one_submodule(git_submodule* submodule, const git_fetch_options& fetch) {
    git_repository* parent = git_submodule_owner(submodule);
    unsigned int status = 0;
    if (int rc = git_submodule_status(&status, parent, git_submodule_name(submodule),
                                      GIT_SUBMODULE_IGNORE_UNSPECIFIED);
        rc < 0)
        return rc;
    if (status == GIT_SUBMODULE_STATUS_IN_CONFIG) return 0;
    const git_oid* recorded = git_submodule_index_id(submodule);
    if (!recorded) {
        git_error_set_str(GIT_ERROR_SUBMODULE, "the submodule is not in the index");
        return GIT_ERROR;
    }
    git::Repository repo;
    if (status & GIT_SUBMODULE_STATUS_WD_UNINITIALIZED) {
        if (int rc = clone_submodule(submodule, fetch, repo); rc < 0) return rc;
    } else {
        git_repository* raw = nullptr;
        if (int rc = git_submodule_open(&raw, submodule); rc < 0) return rc;
        repo.reset(raw);
    }
    git::Commit commit;
    if (int rc = recorded_commit(repo.get(), *recorded, fetch, commit); rc < 0) return rc;
    git_checkout_options checkout = GIT_CHECKOUT_OPTIONS_INIT;
    checkout.checkout_strategy = GIT_CHECKOUT_SAFE;
    if (int rc = git_checkout_tree(repo.get(), reinterpret_cast<git_object*>(commit.get()), &checkout);
        rc < 0)
        return rc;
    return git_repository_set_head_detached(repo.get(), recorded);
}

}  // namespace morvik::submodules
