// Creating the tags a fetch from a local repository follows, as git's fetch does.
#include "network/local_tag_following.hpp"

#include <optional>
#include <set>
#include <vector>

#include "git/base/handles.hpp"

namespace morvik::network {
namespace {

struct Named {
    git_oid id;
    git_object_t type = GIT_OBJECT_INVALID;
};

// What the object names once every tag on the way is peeled off.
std::optional<Named> peeled_object(git_repository* repo, const git_oid& id) {
    git_object* raw = nullptr;
    if (git_object_lookup(&raw, repo, &id, GIT_OBJECT_ANY) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::Object object{raw};
    while (git_object_type(object.get()) == GIT_OBJECT_TAG) {
        git_object* target = nullptr;
        if (git_tag_target(&target, reinterpret_cast<git_tag*>(object.get())) < 0) {
            git_error_clear();
            return std::nullopt;
        }
        object.reset(target);
    }
    return Named{*git_object_id(object.get()), git_object_type(object.get())};
}

std::optional<git_oid> commit_of(git_repository* repo, const git_oid& id) {
    auto named = peeled_object(repo, id);
    if (!named || named->type != GIT_OBJECT_COMMIT) return std::nullopt;
    return named->id;
}

struct OidLess {
    bool operator()(const git_oid& a, const git_oid& b) const { return git_oid_cmp(&a, &b) < 0; }
};
using OidSet = std::set<git_oid, OidLess>;

// Whether the tree, or a tree below it, holds the object; trees already looked through are passed.
bool tree_holds(git_repository* repo, const git_oid& tree_id, const Named& wanted, OidSet& seen) {
    if (git_oid_equal(&tree_id, &wanted.id)) return true;
    if (!seen.insert(tree_id).second) return false;
    git_tree* raw = nullptr;
    if (git_tree_lookup(&raw, repo, &tree_id) < 0) {
        git_error_clear();
        return false;
    }
    git::Tree tree{raw};
    for (std::size_t i = 0, count = git_tree_entrycount(tree.get()); i < count; ++i) {
        const git_tree_entry* entry = git_tree_entry_byindex(tree.get(), i);
        const git_object_t type = git_tree_entry_type(entry);
        if (type == GIT_OBJECT_BLOB && git_oid_equal(git_tree_entry_id(entry), &wanted.id)) return true;
        if (type == GIT_OBJECT_TREE && tree_holds(repo, *git_tree_entry_id(entry), wanted, seen)) return true;
    }
    return false;
}

// A tag of a tree or a blob is followed when that object is in the fetched history, as git
// follows one whose object the fetch brought: a walk of the trees, made only for such a tag.
bool object_in_history(git_repository* repo, const Named& wanted, const std::vector<git_oid>& tips) {
    git_revwalk* raw = nullptr;
    if (git_revwalk_new(&raw, repo) < 0) {
        git_error_clear();
        return false;
    }
    git::Revwalk walk{raw};
    for (const git_oid& tip : tips) (void)git_revwalk_push(walk.get(), &tip);
    OidSet seen;
    git_oid next;
    bool found = false;
    while (!found && git_revwalk_next(&next, walk.get()) == 0) {
        git_commit* commit_raw = nullptr;
        if (git_commit_lookup(&commit_raw, repo, &next) < 0) continue;
        git::Commit commit{commit_raw};
        found = tree_holds(repo, *git_commit_tree_id(commit.get()), wanted, seen);
    }
    git_error_clear();
    return found;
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
        auto named = peeled_object(repo, heads[i]->oid);
        if (!named) continue;
        if (!tips) tips = branch_tips(repo);
        const bool fetched = named->type == GIT_OBJECT_COMMIT ? in_history(repo, named->id, *tips)
                                                              : object_in_history(repo, *named, *tips);
        if (!fetched) continue;
        git_reference* created = nullptr;
        if (int rc = git_reference_create(&created, repo, name.c_str(), &heads[i]->oid, 0, reflog.c_str());
            rc < 0)
            return rc;
        git_reference_free(created);
    }
    return 0;
}

}  // namespace morvik::network
