// The safe checkout of a tree: every path in the way, links among them, is named before anything is written.
#include "git/file_safety/checkout_tree_safely.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/file_safety/links_in_the_way.hpp"
#include "git/file_safety/no_filter_applies.hpp"
#include "git/file_safety/replaced_files.hpp"
#include "git/file_safety/submodules_in_the_way.hpp"

namespace morvik::git {
namespace {

struct Notes {
    std::vector<std::string> blocking;
    ReplacedFiles* replaced;
};

// Records each path in the way with "/" separators and lets libgit2 go on, so that every path in
// the way is reported before it gives up; the files to rewrite go to `replaced`.
int collect_blocking_path(git_checkout_notify_t why, const char* path, const git_diff_file*,
                          const git_diff_file* target, const git_diff_file* workdir, void* payload) {
    auto& notes = *static_cast<Notes*>(payload);
    if (why != GIT_CHECKOUT_NOTIFY_CONFLICT) return notes.replaced->note(why, path, target, workdir);
    std::string text = path ? path : "";
    std::replace(text.begin(), text.end(), '\\', '/');
    notes.blocking.push_back(std::move(text));
    return 0;
}

// The links not tracked as links at folders the target fills; libgit2 would write into what they
// point to.
Result<std::vector<std::string>> links_in_the_way_of(git_repository* repo, const git_object* target) {
    const char* work = git_repository_workdir(repo);
    if (!work) return std::vector<std::string>{};
    git_object* raw = nullptr;
    if (int rc = git_object_peel(&raw, target, GIT_OBJECT_TREE); rc < 0)
        return fail(take_git_error(rc).message);
    Object tree{raw};
    return links_blocking_checkout(repo, work, reinterpret_cast<git_tree*>(tree.get()));
}

}  // namespace

std::string overwritten_text(const std::string& operation, std::vector<std::string> blocking) {
    std::sort(blocking.begin(), blocking.end());
    blocking.erase(std::unique(blocking.begin(), blocking.end()), blocking.end());
    return fmt::format("your local changes would be overwritten by {}: {} — commit them first", operation,
                       fmt::join(blocking, ", "));
}

Status refuse_links_in_the_way(git_repository* repo, const git_object* target, const std::string& operation) {
    auto links = links_in_the_way_of(repo, target);
    if (!links) return fail(links.error());
    if (!links->empty()) return fail(overwritten_text(operation, *links));
    return {};
}

Status checkout_tree_safely(git_repository* repo, const git_object* target, const std::string& operation) {
    if (auto clear = refuse_links_in_the_way(repo, target, operation); !clear) return clear;
    git_object* raw_tree = nullptr;
    if (int rc = git_object_peel(&raw_tree, target, GIT_OBJECT_TREE); rc < 0)
        return fail(take_git_error(rc).message);
    Object tree{raw_tree};
    std::optional<SubmodulesAside> submodules;
    if (const char* work = git_repository_workdir(repo)) {
        auto aside = SubmodulesAside::set_aside(repo, work, reinterpret_cast<git_tree*>(tree.get()),
                                                operation, CheckoutWrites::Safely);
        if (!aside) return fail(aside.error());
        submodules.emplace(std::move(*aside));
    }
    ReplacedFiles replaced{repo};
    Notes notes{{}, &replaced};
    git_checkout_options options = GIT_CHECKOUT_OPTIONS_INIT;
    options.checkout_strategy = GIT_CHECKOUT_SAFE;
    options.notify_flags = GIT_CHECKOUT_NOTIFY_CONFLICT | GIT_CHECKOUT_NOTIFY_UPDATED;
    options.notify_cb = collect_blocking_path;
    options.notify_payload = &notes;
    replaced.attach(options);
    options.disable_filters = no_filter_applies(repo, reinterpret_cast<git_tree*>(tree.get()));
    int rc = git_checkout_tree(repo, target, &options);
    auto& blocking = notes.blocking;
    if (rc >= 0) return {};
    auto error = take_git_error(rc);
    if (blocking.empty()) {
        replaced.undo_unfinished_write(repo);
        return fail(error.message);
    }
    return fail(overwritten_text(operation, std::move(blocking)));
}

}  // namespace morvik::git
