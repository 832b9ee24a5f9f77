// The submodule rows an align run works on, and the commits they record.
#include "submodules/align_rows.hpp"

#include <algorithm>

#include "git/base/oid_text.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::submodules {
namespace {

// Works out from row paths which submodule encloses which, and compares the commit each one has
// checked out with the commit its parent's tree records. A row belongs to its nearest enclosing
// row alone, so a parent's commit deals with direct children and not with deeper ones. The lookups
// of branches, HEAD and tree entries answer a failure with an empty optional and clear libgit2's
// error, so that no later step reads a stale one.
bool is_inside(const git::SubmoduleRow& row, const git::SubmoduleRow& outer) {
    // The slash test keeps siblings apart: "libs2/x" starts with "libs" but has '2' at index 4, so
    // it is outside; "libs/x" has the '/' there and is inside.
    return row.path.size() > outer.path.size() + 1 && row.path.starts_with(outer.path) &&
           row.path[outer.path.size()] == '/';
}

const git::SubmoduleRow* nearest_enclosing(const std::vector<git::SubmoduleRow>& rows,
                                           const git::SubmoduleRow& row) {
    const git::SubmoduleRow* nearest = nullptr;
    // The longest enclosing path wins: for "a/b/c" with rows "a" and "a/b", the answer is "a/b". A
    // top-level row leaves nearest null.
    for (const auto& outer : rows)
        if (is_inside(row, outer) && (!nearest || outer.path.size() > nearest->path.size())) nearest = &outer;
    return nearest;
}

}  // namespace

std::vector<git::SubmoduleRow> sort_submodules_deepest_first(std::vector<git::SubmoduleRow> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const git::SubmoduleRow& a, const git::SubmoduleRow& b) {
        return a.depth > b.depth;
    });
    return rows;
}

std::vector<git::SubmoduleRow> collect_child_submodules(const std::vector<git::SubmoduleRow>& rows,
                                                        const git::SubmoduleRow& parent) {
    std::vector<git::SubmoduleRow> children;
    for (const auto& row : rows) {
        const git::SubmoduleRow* nearest = nearest_enclosing(rows, row);
        // Compared by path, not by address, because callers pass a parent taken from a sorted copy
        // of the rows.
        if (nearest && nearest->path == parent.path) children.push_back(row);
    }
    return children;
}

bool encloses_any(const std::vector<git::SubmoduleRow>& rows, const git::SubmoduleRow& row) {
    return std::ranges::any_of(rows, [&](const git::SubmoduleRow& other) { return is_inside(other, row); });
}

std::optional<git_oid> local_branch_tip(git_repository* repo, const std::string& branch) {
    git_reference* raw = nullptr;
    if (git_branch_lookup(&raw, repo, branch.c_str(), GIT_BRANCH_LOCAL) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::Reference ref{raw};
    const git_oid* target = git_reference_target(ref.get());
    // The target points into the reference, so the id is copied out before ref frees it. A
    // symbolic reference has no direct target and gives none.
    return target ? std::optional{*target} : std::nullopt;
}

std::optional<std::string> head_commit_at(const std::string& folder) {
    auto repo = git::open_repo_at(folder);
    if (!repo) return std::nullopt;
    git_oid id;
    if (git_reference_name_to_id(&id, repo->get(), "HEAD") < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return git::oid_text(id);
}

std::optional<std::string> recorded_at(const git::Tree& tree, const std::string& path) {
    if (!tree) return std::nullopt;
    git_tree_entry* raw = nullptr;
    if (git_tree_entry_bypath(&raw, tree.get(), path.c_str()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::TreeEntry entry{raw};
    return git::oid_text(*git_tree_entry_id(entry.get()));
}

std::vector<std::string> retain_moved_submodules(const std::string& folder, const git::Tree& tree,
                                                 const std::vector<std::string>& inner_paths,
                                                 const std::string& prefix,
                                                 const std::set<std::string>& moved) {
    std::vector<std::string> kept;
    for (const auto& inner : inner_paths) {
        // Only what this run moved: a submodule the plan left alone stays at what is recorded,
        // even when its checkout stands elsewhere.
        if (!moved.contains(prefix + inner)) continue;
        auto checked_out = head_commit_at(folder + "/" + inner);
        // A path the tree doesn't record compares as different from a readable HEAD, so it is
        // kept. A child whose HEAD can't be read is dropped.
        if (checked_out && checked_out != recorded_at(tree, inner)) kept.push_back(inner);
    }
    return kept;
}

}  // namespace morvik::submodules
