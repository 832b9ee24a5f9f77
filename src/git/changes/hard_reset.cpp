// A hard reset measured against the index, as git measures it.
#include "git/changes/hard_reset.hpp"

#include <algorithm>
#include <optional>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/path_array.hpp"
#include "git/base/repository_index.hpp"
#include "git/file_safety/no_filter_applies.hpp"
#include "git/file_safety/replaced_files.hpp"
#include "git/file_safety/submodules_in_the_way.hpp"

namespace morvik::git {

namespace {

Status reset_hard(git_repository* repo, const git_object* target, const std::vector<std::string>* paths,
                  const std::string& operation) {
    if (paths && paths->empty()) {
        // Nothing differs from the target: the index is set, and no file needs looking at.
        if (int rc = git_reset(repo, target, GIT_RESET_MIXED, nullptr); rc < 0)
            return fail(take_git_error(rc).message);
        return {};
    }
    // libgit2 measures the work tree against HEAD by default, so a file removed from the index
    // (git rm --cached) and absent from the target reads as tracked and is deleted; git leaves it.
    git_index* raw = nullptr;
    if (int rc = git_repository_index(&raw, repo); rc < 0) return fail(take_git_error(rc).message);
    Index baseline{raw};
    git_checkout_options options;
    git_checkout_options_init(&options, GIT_CHECKOUT_OPTIONS_VERSION);
    options.baseline_index = baseline.get();
    // libgit2 forces the strategy of a hard reset; the rest of the options are ours.
    ReplacedFiles replaced{repo};
    replaced.attach(options);
    git_object* raw_tree = nullptr;
    if (int rc = git_object_peel(&raw_tree, target, GIT_OBJECT_TREE); rc < 0)
        return fail(take_git_error(rc).message);
    Object tree{raw_tree};
    if (!paths) {
        // Only the whole reset holds submodules (the paths are chosen where the index has none).
        std::optional<SubmodulesAside> submodules;
        if (const char* work = git_repository_workdir(repo)) {
            auto aside = SubmodulesAside::set_aside(repo, work, reinterpret_cast<git_tree*>(tree.get()),
                                                    operation, CheckoutWrites::Forced);
            if (!aside) return fail(aside.error());
            submodules.emplace(std::move(*aside));
        }
        // Only the whole reset: the check walks every folder of the target.
        options.disable_filters = no_filter_applies(repo, reinterpret_cast<git_tree*>(tree.get()));
        if (int rc = git_reset(repo, target, GIT_RESET_HARD, &options); rc < 0)
            return fail(take_git_error(rc).message);
        return {};
    }
    // libgit2's hard reset replaces the strategy, which would read the paths as patterns: its
    // forced checkout is made here, then the mixed reset does the rest as the hard one would.
    options.checkout_strategy = GIT_CHECKOUT_FORCE;
    PathArray only{*paths};
    limit_checkout(options, only);
    if (int rc = git_checkout_tree(repo, tree.get(), &options); rc < 0)
        return fail(take_git_error(rc).message);
    if (int rc = git_reset(repo, target, GIT_RESET_MIXED, nullptr); rc < 0)
        return fail(take_git_error(rc).message);
    return {};
}

}  // namespace

Result<std::optional<std::vector<std::string>>> paths_a_hard_reset_changes(git_repository* repo,
                                                                           git_commit* target,
                                                                           const WorkTreeScan& scan) {
    using Paths = std::optional<std::vector<std::string>>;
    for (const auto* list : {&scan.changed, &scan.ignored})
        for (const auto& path : *list)
            if (path.ends_with('/')) return Paths{};
    auto index = repository_index(repo);
    if (!index) return fail(index.error());
    if (git_index_has_conflicts(index->get())) return Paths{};
    for (std::size_t i = 0; i < git_index_entrycount(index->get()); ++i)
        if (git_index_get_byindex(index->get(), i)->mode == GIT_FILEMODE_COMMIT) return Paths{};
    git_tree* raw_tree = nullptr;
    if (int rc = git_commit_tree(&raw_tree, target); rc < 0) return fail(take_git_error(rc).text());
    Tree tree{raw_tree};
    git_diff* raw = nullptr;
    if (int rc = git_diff_tree_to_index(&raw, repo, tree.get(), index->get(), nullptr); rc < 0)
        return fail(take_git_error(rc).text());
    Diff diff{raw};
    std::vector<std::string> paths = scan.changed;
    paths.insert(paths.end(), scan.ignored.begin(), scan.ignored.end());
    for (std::size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
        for (const char* path : {delta->old_file.path, delta->new_file.path})
            if (path) paths.emplace_back(path);
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return Paths{std::move(paths)};
}

Status reset_hard_to(git_repository* repo, const git_object* target, const std::string& operation) {
    return reset_hard(repo, target, nullptr, operation);
}

Status reset_hard_to(git_repository* repo, const git_object* target, const std::vector<std::string>& paths) {
    return reset_hard(repo, target, &paths, {});
}

}  // namespace morvik::git
