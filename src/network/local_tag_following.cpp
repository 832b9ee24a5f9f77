#include "network/local_tag_following.hpp"

#include <optional>
#include <vector>

#include "git/handles.hpp"

namespace morvik::network {
namespace {

std::optional<git_oid> commit_of(git_repository* repo, const git_oid& id) {
    git_object* raw = nullptr;
    if (git_object_lookup(&raw, repo, &id, GIT_OBJECT_ANY) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::Object object{raw};
    git_object* peeled_raw = nullptr;
    if (git_object_peel(&peeled_raw, object.get(), GIT_OBJECT_COMMIT) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::Object peeled{peeled_raw};
    return *git_object_id(peeled.get());
}

// The commits of the branches and remote-tracking branches: the history fetched, and what was here.
std::vector<git_oid> branch_tips(git_repository* repo) {
    std::vector<git_oid> tips;
    for (const char* glob : {"refs/heads/*", "refs/remotes/*"}) {
        git_reference_iterator* raw = nullptr;
        if (git_reference_iterator_glob_new(&raw, repo, glob) < 0) continue;
        git::ReferenceIterator iterator{raw};
        git_reference* ref = nullptr;
        while (git_reference_next(&ref, iterator.get()) == 0) {
            git::Reference owned{ref};
            if (const git_oid* target = git_reference_target(owned.get()))
                if (auto commit = commit_of(repo, *target)) tips.push_back(*commit);
        }
    }
    git_error_clear();
    return tips;
}

bool in_history(git_repository* repo, const git_oid& commit, const std::vector<git_oid>& tips) {
    for (const git_oid& tip : tips)
        if (git_oid_equal(&tip, &commit)) return true;
    return !tips.empty() && git_graph_reachable_from_any(repo, &commit, tips.data(), tips.size()) == 1;
}

}  // namespace

int follow_local_tags(git_repository* repo, git_remote* fetched, const std::string& reflog) {
    const git_remote_head** heads = nullptr;
    std::size_t count = 0;
    if (int rc = git_remote_ls(&heads, &count, fetched); rc < 0) return rc;
    std::optional<std::vector<git_oid>> tips;  // read once a tag needs them
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = heads[i]->name;
        if (!name.starts_with("refs/tags/") || name.ends_with("^{}")) continue;
        git_oid existing;
        if (git_reference_name_to_id(&existing, repo, name.c_str()) == 0) continue;
        git_error_clear();
        auto commit = commit_of(repo, heads[i]->oid);
        if (!commit) continue;
        if (!tips) tips = branch_tips(repo);
        if (!in_history(repo, *commit, *tips)) continue;
        git_reference* created = nullptr;
        if (int rc = git_reference_create(&created, repo, name.c_str(), &heads[i]->oid, 0, reflog.c_str());
            rc < 0)
            return rc;
        git_reference_free(created);
    }
    return 0;
}

}  // namespace morvik::network
