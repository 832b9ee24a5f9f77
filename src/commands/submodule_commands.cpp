// Submodule commands: each is one call of the submodule code.
#include "commands/submodule_commands.hpp"

#include "submodules/read_submodules.hpp"

namespace morvik::commands {

Result<std::vector<submodules::SubmoduleRow>> list_submodules(const std::string& path) {
    return submodules::list_submodules(path);
}

}  // namespace morvik::commands
