// The Git settings in effect for a library repository, put into the equivalent command lines an
// activity entry records, so that a logged line run with an ordinary git behaves as the program did.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "gitconfig/library_settings.hpp"

namespace morvik::gitconfig {

struct CommandWord {
    std::string text;   // without its quotes
    std::size_t start;  // byte position in the line where the word begins
    std::size_t end;    // byte position just after it
};

// Words as a shell splits them with single quotes only: a quote switches quoting and belongs to no
// word; outside quoting Unicode white space ends a word; double quotes and backslashes are plain.
std::vector<CommandWord> split_command_words(std::string_view line);

// Whether a "-c" option for the key (compared in ASCII lower case) goes into a line of the git
// subcommand: core.* for the work-tree commands, url.* for the remote ones, fetch.prune for pull
// and fetch, lfs.* for lfs, any other key for the subcommand named by its section.
bool setting_applies_to(std::string_view key, std::string_view subcommand);

// Each line with, right behind its "git" word, one option -c '{key}={value}' per generated entry
// of the repository (trusted folders left out) that applies to its subcommand; lines of a
// repository outside the library, lines without a subcommand and lines no entry applies to stay
// as they are. Passwords in URLs are hidden in every line answered ("***"). Never fails.
std::vector<std::string> commands_with_git_settings(const std::filesystem::path& data_folder,
                                                    const LibrarySettings& library, std::string_view repo_id,
                                                    const std::vector<std::string>& lines);

// The activity log's name for it.
inline std::vector<std::string> effective_git_settings(const std::filesystem::path& data_folder,
                                                       const LibrarySettings& library,
                                                       std::string_view repo_id,
                                                       const std::vector<std::string>& lines) {
    return commands_with_git_settings(data_folder, library, repo_id, lines);
}

}  // namespace morvik::gitconfig
