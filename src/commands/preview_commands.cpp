// Preview commands: each is one call of the engine's reading side.
#include "commands/preview_commands.hpp"

namespace morvik::commands {

Result<git::CleanupPlan> cleanup_plan(const std::string& path) {
    return git::cleanup_plan(path);
}

}  // namespace morvik::commands
