// Questions about a tree's entries that the changing operations share.
#include "git/base/tree_entries.hpp"

#include "git/base/handles.hpp"

namespace morvik::git {

// Asks libgit2 about a tree and answers false when a lookup fails, clearing the error so that no
// later report picks it up.
bool tree_has_path(git_tree* tree, const std::string& path) {
    if (!tree) return false;
    git_tree_entry* raw = nullptr;
    if (git_tree_entry_bypath(&raw, tree, path.c_str()) < 0) {
        git_error_clear();
        return false;
    }
    TreeEntry entry{raw};
    return true;
}

bool is_empty_tree(git_repository* repo, const git_oid& id) {
    git_tree* raw = nullptr;
    if (git_tree_lookup(&raw, repo, &id) < 0) {
        git_error_clear();
        return false;
    }
    Tree tree{raw};
    // Only direct entries count: a tree holding nothing but an empty subtree is not empty.
    return git_tree_entrycount(tree.get()) == 0;
}

}  // namespace morvik::git
