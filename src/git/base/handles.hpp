// Owning handles for libgit2 objects: each frees its object with libgit2's own free function.
#pragma once

#include <git2.h>

#include <memory>

namespace morvik::git {

// Gives libgit2 objects scope-bound lifetimes in two shapes. Objects that libgit2 allocates and
// returns through a pointer are held by a unique_ptr whose deleter type carries the matching free
// function, so the handle can be moved, returned or stored. Structures that the caller provides
// and libgit2 fills in place are held by value and disposed of in a destructor. In the first shape
// the raw pointer is filled by the call and wrapped only after the call succeeded; in the second
// the address of the structure is passed directly.
template <auto Free>
struct FreeWith {
    // T is deduced from the pointer that unique_ptr passes, so one deleter template serves the
    // aliases above and below it, and pairing a type with another type's free function does not
    // compile once the handle is destroyed.
    template <class T>
    void operator()(T* p) const {
        // unique_ptr calls its deleter only for a non-null pointer, so an empty handle never gets
        // here.
        Free(p);
    }
};

using Repository = std::unique_ptr<git_repository, FreeWith<git_repository_free>>;
using Reference = std::unique_ptr<git_reference, FreeWith<git_reference_free>>;
using Commit = std::unique_ptr<git_commit, FreeWith<git_commit_free>>;
using Tree = std::unique_ptr<git_tree, FreeWith<git_tree_free>>;
using TreeEntry = std::unique_ptr<git_tree_entry, FreeWith<git_tree_entry_free>>;
using TreeBuilder = std::unique_ptr<git_treebuilder, FreeWith<git_treebuilder_free>>;
using Blob = std::unique_ptr<git_blob, FreeWith<git_blob_free>>;
using Tag = std::unique_ptr<git_tag, FreeWith<git_tag_free>>;
using Object = std::unique_ptr<git_object, FreeWith<git_object_free>>;
using Index = std::unique_ptr<git_index, FreeWith<git_index_free>>;
using IndexConflictIterator =
    std::unique_ptr<git_index_conflict_iterator, FreeWith<git_index_conflict_iterator_free>>;
using Revwalk = std::unique_ptr<git_revwalk, FreeWith<git_revwalk_free>>;
using Packbuilder = std::unique_ptr<git_packbuilder, FreeWith<git_packbuilder_free>>;
using Diff = std::unique_ptr<git_diff, FreeWith<git_diff_free>>;
using DiffStats = std::unique_ptr<git_diff_stats, FreeWith<git_diff_stats_free>>;
using Patch = std::unique_ptr<git_patch, FreeWith<git_patch_free>>;
using StatusList = std::unique_ptr<git_status_list, FreeWith<git_status_list_free>>;
using Remote = std::unique_ptr<git_remote, FreeWith<git_remote_free>>;
using Config = std::unique_ptr<git_config, FreeWith<git_config_free>>;
using ConfigIterator = std::unique_ptr<git_config_iterator, FreeWith<git_config_iterator_free>>;
using ConfigEntry = std::unique_ptr<git_config_entry, FreeWith<git_config_entry_free>>;
using Signature = std::unique_ptr<git_signature, FreeWith<git_signature_free>>;
using BranchIterator = std::unique_ptr<git_branch_iterator, FreeWith<git_branch_iterator_free>>;
using ReferenceIterator = std::unique_ptr<git_reference_iterator, FreeWith<git_reference_iterator_free>>;
using AnnotatedCommit = std::unique_ptr<git_annotated_commit, FreeWith<git_annotated_commit_free>>;
using Reflog = std::unique_ptr<git_reflog, FreeWith<git_reflog_free>>;
using Worktree = std::unique_ptr<git_worktree, FreeWith<git_worktree_free>>;
using Submodule = std::unique_ptr<git_submodule, FreeWith<git_submodule_free>>;
using Odb = std::unique_ptr<git_odb, FreeWith<git_odb_free>>;
using OdbObject = std::unique_ptr<git_odb_object, FreeWith<git_odb_object_free>>;
using Pathspec = std::unique_ptr<git_pathspec, FreeWith<git_pathspec_free>>;
using PathspecMatchList = std::unique_ptr<git_pathspec_match_list, FreeWith<git_pathspec_match_list_free>>;
using DescribeResult = std::unique_ptr<git_describe_result, FreeWith<git_describe_result_free>>;
using Rebase = std::unique_ptr<git_rebase, FreeWith<git_rebase_free>>;
using Credential = std::unique_ptr<git_credential, FreeWith<git_credential_free>>;

// A structure libgit2 fills in place, disposed of with its own function. Zero-initialised, as
// GIT_BUF_INIT and the other initialisers are.
template <class T, auto Dispose>
struct Filled {
    // Zeroed before the call, so that when the call fails without filling it, the destructor finds
    // null pointers and zero counts, not leftover stack bytes.
    T raw{};
    // Has to be spelled out: the deleted copy constructor below counts as a declared constructor,
    // which suppresses the implicit default one.
    Filled() = default;
    // A memberwise copy would leave two owners of the same pointers, and both destructors would
    // dispose of them. Deleting the copies also suppresses the implicit moves, so the structure
    // stays in the scope that declared it.
    Filled(const Filled&) = delete;
    Filled& operator=(const Filled&) = delete;
    ~Filled() { Dispose(&raw); }
};

using Buf = Filled<git_buf, git_buf_dispose>;
using StrArray = Filled<git_strarray, git_strarray_dispose>;
using OidArray = Filled<git_oidarray, git_oidarray_dispose>;
using MergeFileResult = Filled<git_merge_file_result, git_merge_file_result_free>;

}  // namespace morvik::git
