// Whether a repository or a commit uses Git LFS, read from its attribute files alone, and the LFS
// files of HEAD.
#pragma once

#include <git2.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git/base/handles.hpp"
#include "lfs/lfs_files.hpp"

namespace morvik::lfs {

using AttributesPredicate = std::function<bool(std::string_view)>;

// The predicate over "info/attributes" of the common git folder, then over every ".gitattributes"
// blob of the commit's tree in pre-order; true at the first text that satisfies it. Texts that are
// not UTF-8 are passed over. Never fails: anything unreadable counts as not satisfying it.
bool attributes_contain(git_repository* repo, const git_oid& commit, const AttributesPredicate& predicate);

// The words of each attribute line that is not a comment, split at runs of Unicode white space;
// a carriage return before a line feed is not part of the line.
std::vector<std::vector<std::string_view>> attribute_line_words(std::string_view text);

// A word "filter=lfs" on a line that is not a comment, the pattern column included.
bool uses_lfs_filter(std::string_view text);

// HEAD peeled to its commit; none when HEAD is unborn or does not lead to a commit.
std::optional<git::Commit> head_commit(git_repository* repo);

// The full name of the branch HEAD is on ("refs/heads/…"); none when HEAD is detached, unreadable
// or its name is not UTF-8. LFS requests carry it as their "ref".
std::optional<std::string> head_branch_ref(git_repository* repo);

struct HeadLfsFiles {
    std::filesystem::path work_folder;
    LfsFiles files;
};

// The work folder and the LFS files of HEAD's tree; none for a bare repository, an unborn or
// unreadable HEAD, or a repository whose attributes route nothing to LFS.
std::optional<HeadLfsFiles> lfs_files_of_head(git_repository* repo);

}  // namespace morvik::lfs
