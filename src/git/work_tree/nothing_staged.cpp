// HEAD's tree against the cache-tree's root.
#include "git/work_tree/nothing_staged.hpp"

#include "git/work_tree/working_diff.hpp"

namespace morvik::git {

bool nothing_staged(git_repository* repo, const CachedIndex& index) {
    auto entries = index.entries_tree();
    if (!entries) return false;
    Tree head = head_tree(repo);
    return head && git_oid_equal(git_tree_id(head.get()), &*entries);
}

}  // namespace morvik::git
