// Working-tree reading commands: each is one call of the engine's reading side.
#include "commands/reading/working_tree_commands.hpp"

#include "git/work_tree/working_file_diff.hpp"

namespace morvik::commands {

Result<git::WorkingChanges> working_changes(const std::string& path) {
    // The git:: qualifier is what reaches the engine; without it the name would find this function
    // itself and recurse.
    return git::working_changes(path);
}

Result<std::vector<git::DiffLine>> working_file_diff(const std::string& path, const std::string& file_path,
                                                     bool staged) {
    // The flag is turned into a named side here, so the engine takes a WorkingSide, not a bare
    // bool: true gives Staged, false gives Unstaged.
    return git::working_file_diff(path, file_path,
                                  staged ? git::WorkingSide::Staged : git::WorkingSide::Unstaged);
}

Result<std::vector<git::StashEntry>> list_stashes(const std::string& path) {
    return git::list_stashes(path);
}

Result<std::vector<git::KeptRef>> list_kept(const std::string& path) {
    return git::list_kept(path);
}

}  // namespace morvik::commands
