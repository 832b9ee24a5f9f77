// Adding a linked worktree for an existing or a new branch, by default under the main folder's
// ".worktrees", optionally ignored there and seeded with git-ignored files of the main folder.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::worktrees {

struct AddWorktree {
    std::string branch;                    // with create_at, the branch to create
    std::optional<std::string> create_at;  // the revision a new branch starts at
    std::optional<std::string> folder;     // none or blank: the default folder
    bool ignore_in_main = false;           // only with the default folder
    std::vector<std::string> copy;         // "/"-separated entries of the main folder, folders with "/"
    friend bool operator==(const AddWorktree&, const AddWorktree&) = default;
};

// The message is the new worktree's folder in display form. What earlier steps made stays when a
// later one fails.
Result<equiv::Outcome> add_worktree_at(const std::string& path, const AddWorktree& request);

// Whether the ignore line was added, and whether the file's last line had no line feed, so the
// line went onto a new line of its own.
struct IgnoreLineAdded {
    bool added = false;
    bool after_unended_line = false;
};

// Adds "/.worktrees/" to the main folder's .gitignore unless ".worktrees" is ignored already.
// Error: "could not write .gitignore: {cause}".
Result<IgnoreLineAdded> ensure_worktrees_ignored(git_repository* main,
                                                 const std::filesystem::path& main_folder);

// Copies one entry of the main folder to the same place in the new one. Errors: "not a path inside
// the folder: {entry}", "could not copy {entry}: {cause}".
Status copy_ignored_entry(const std::filesystem::path& main_folder, const std::filesystem::path& folder,
                          const std::string& entry);

constexpr auto json_shape(json::Tag<AddWorktree>) {
    using json::field;
    return json::record<AddWorktree>(
        "AddWorktree", field("branch", &AddWorktree::branch), field("create_at", &AddWorktree::create_at),
        field("folder", &AddWorktree::folder), field("ignore_in_main", &AddWorktree::ignore_in_main),
        field("copy", &AddWorktree::copy));
}

}  // namespace morvik::worktrees
