// Submodule commands: each is one call of the submodule code.
#include "commands/jobs/submodule_commands.hpp"

#include <algorithm>

#include "git/work_tree/read_submodules.hpp"

namespace morvik::commands {

Result<std::vector<git::SubmoduleRow>> list_submodules(const std::string& path) {
    // The git:: prefix keeps this from calling itself, as both functions share a name and
    // parameters.
    return git::list_submodules(path);
}

Result<std::vector<submodules::SubmoduleCommit>> submodule_commits(const std::string& path,
                                                                   const std::string& sub_path,
                                                                   std::optional<std::uint64_t> limit) {
    // The explicit type lets the int literals and the 64-bit limit share one clamp. A limit of 0
    // becomes 1, and 5000 becomes 1000.
    const std::uint64_t page = std::clamp<std::uint64_t>(limit.value_or(200), 1, 1000);
    return submodules::list_submodule_commits(path, sub_path, page);
}

}  // namespace morvik::commands
