// Preview commands: each is one call of the engine's reading side.
#include "commands/reading/preview_commands.hpp"

namespace morvik::commands {

Result<git::CleanupPlan> cleanup_plan(const std::string& path) {
    return git::cleanup_plan(path);
}

Result<git::MergePreview> merge_preview(const std::string& path, const std::optional<std::string>& target,
                                        const std::string& source) {
    return git::preview_merge(path, target, source);
}

Result<git::ResetPreview> reset_preview(const std::string& path, const std::string& id) {
    return git::reset_preview(path, id);
}

}  // namespace morvik::commands
