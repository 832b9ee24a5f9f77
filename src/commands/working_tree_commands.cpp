// Working-tree reading commands: each is one call of the engine's reading side.
#include "commands/working_tree_commands.hpp"

namespace morvik::commands {

Result<std::vector<git::StashEntry>> list_stashes(const std::string& path) {
    return git::list_stashes(path);
}

Result<std::vector<git::KeptRef>> list_kept(const std::string& path) {
    return git::list_kept(path);
}

}  // namespace morvik::commands
