// The submodule check of a push: the recorded commits the push adds, then each looked for among
// its submodule's remote-tracking branches.
#include "network/submodules_pushed.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/opening/open_repo.hpp"
#include "network/push_walk.hpp"

namespace morvik::network {
namespace {

git::Tree first_parent_tree(git_commit* commit) {
    git_commit* parent_raw = nullptr;
    if (git_commit_parentcount(commit) == 0 || git_commit_parent(&parent_raw, commit, 0) < 0) return nullptr;
    git::Commit parent{parent_raw};
    git_tree* tree = nullptr;
    if (git_commit_tree(&tree, parent.get()) < 0) return nullptr;
    return git::Tree{tree};
}

void collect_pairs(git_repository* repo, const git_oid& id, SubmodulePairs& pairs) {
    git_commit* commit_raw = nullptr;
    if (git_commit_lookup(&commit_raw, repo, &id) < 0) return;
    git::Commit commit{commit_raw};
    git_tree* tree_raw = nullptr;
    if (git_commit_tree(&tree_raw, commit.get()) < 0) return;
    git::Tree tree{tree_raw};
    git::Tree parent = first_parent_tree(commit.get());
    git_diff* diff_raw = nullptr;
    if (git_diff_tree_to_tree(&diff_raw, repo, parent.get(), tree.get(), nullptr) < 0) return;
    git::Diff diff{diff_raw};
    for (std::size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
        if (delta->new_file.mode != GIT_FILEMODE_COMMIT || !delta->new_file.path) continue;
        std::string path = replace_invalid_utf8(delta->new_file.path);
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!has_path_commit(pairs, path, delta->new_file.id)) pairs.emplace_back(path, delta->new_file.id);
    }
}

Result<SubmodulePairs> pairs_to_push(git_repository* repo, const git_oid& commit,
                                     const std::vector<git_oid>& known) {
    auto walk = walk_commits_to_push(repo, commit, known);
    if (!walk) return fail(walk.error());
    SubmodulePairs pairs;
    git_oid next;
    for (int rc; (rc = git_revwalk_next(&next, walk->get())) != GIT_ITEROVER;) {
        if (rc < 0) {
            git_error_clear();
            continue;
        }
        collect_pairs(repo, next, pairs);
    }
    return pairs;
}

// Whether a remote-tracking branch of the submodule has the commit; none when the submodule is
// not checked out here.
std::optional<bool> on_its_server(git_repository* repo, const std::string& path, const git_oid& commit) {
    git_submodule* sub_raw = nullptr;
    git_repository* opened = nullptr;
    if (git_submodule_lookup(&sub_raw, repo, path.c_str()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::Submodule submodule{sub_raw};
    if (git_submodule_open(&opened, submodule.get()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    auto sub_repo = git::keep_config_writes_local(git::Repository{opened});
    if (!sub_repo) return std::nullopt;
    git_reference_iterator* iter_raw = nullptr;
    if (git_reference_iterator_glob_new(&iter_raw, sub_repo->get(), "refs/remotes/*") < 0) {
        git_error_clear();
        return false;
    }
    git::ReferenceIterator refs{iter_raw};
    for (;;) {
        git_reference* ref_raw = nullptr;
        int rc = git_reference_next(&ref_raw, refs.get());
        if (rc == GIT_ITEROVER) return false;
        if (rc < 0) {
            git_error_clear();
            continue;
        }
        git::Reference ref{ref_raw};
        const git_oid* target = git_reference_target(ref.get());
        if (!target) continue;
        if (git_oid_equal(target, &commit) || git_graph_descendant_of(sub_repo->get(), target, &commit) == 1)
            return true;
        git_error_clear();
    }
}

}  // namespace

bool has_path_commit(const SubmodulePairs& pairs, const std::string& path, const git_oid& commit) {
    return std::any_of(pairs.begin(), pairs.end(), [&](const auto& pair) {
        return pair.first == path && git_oid_equal(&pair.second, &commit);
    });
}

Status check_submodules_pushed(git_repository* repo, const git_oid& commit,
                               const std::vector<git_oid>& known) {
    auto pairs = pairs_to_push(repo, commit, known);
    if (!pairs) return fail(pairs.error());
    for (const auto& [path, recorded] : *pairs) {
        if (on_its_server(repo, path, recorded) == false)
            return fail(
                fmt::format("{} at {} isn't on its server yet: push it first (open it from Submodules), then "
                            "push this. Nothing was pushed.",
                            path, git::oid_text(recorded).substr(0, 7)));
    }
    return {};
}

}  // namespace morvik::network
