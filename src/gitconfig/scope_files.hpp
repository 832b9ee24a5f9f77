// The generated files of one scope (the library level "morvik", or one library repository) in the
// `git-config` folder of the data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "git/opening/generated_config.hpp"
#include "gitconfig/config_entries.hpp"
#include "gitconfig/merge_git_settings.hpp"

namespace morvik::gitconfig {

// `git-config` in the data folder.
std::filesystem::path generated_folder(const std::filesystem::path& data_folder);

// The stem of a repository's file names: its id when that is a plain file name (ASCII letters,
// digits, "-" and "_", and not "morvik"), else "~" and the id's bytes in hexadecimal, so that no id
// read from library.json can name a file outside the folder or another scope's files.
std::string scope_file_stem(std::string_view repo_id);

// The one line every generated configuration file begins with (68 bytes with its line feed).
inline constexpr std::string_view generated_file_header =
    "# Written by Morvik from its git settings; edits here are replaced.\n";

// Writes the header line and the entries (config_file_text) with write_atomic. Errors: "could not
// write {key} into {target}: {cause}" for a key libgit2 would refuse, write_atomic's texts.
Status write_config_file(const std::filesystem::path& target, const std::vector<ConfigEntry>& entries);

// Writes `{stem}.{setting}` (one list entry a line) when the merged lists hold the setting and
// answers its path, else deletes it and answers none. Errors: write_atomic's texts, "{path} is not
// valid UTF-8, which libgit2 needs".
Result<std::optional<std::string>> write_pattern_file(const std::filesystem::path& folder,
                                                      std::string_view stem, std::string_view setting,
                                                      const MergedGitSettings& merged);

struct ScopeFiles {
    git::GeneratedFiles files;      // `gitconfig` always set
    std::vector<ConfigEntry> main;  // the entries of `{stem}.gitconfig`
};

// The pattern files, then `{stem}.gitconfig`, then `{stem}.over.gitconfig` when there are over
// entries (else it is deleted). The first error stops the scope.
Result<ScopeFiles> write_scope_files(const std::filesystem::path& folder, std::string_view stem,
                                     const MergedGitSettings& merged);

}  // namespace morvik::gitconfig
