// The environment prefix that names the SSH key of a network command line.
#include "equiv/ssh_command_prefix.hpp"

#include <algorithm>

#include "core/unicode_text.hpp"
#include "equiv/shell_quote.hpp"

namespace morvik::equiv {

std::string ssh_command_prefix(const std::optional<std::string>& key_path, bool use_agent) {
    if (use_agent || !key_path) return "";
    std::string path = replace_invalid_utf8(*key_path);
    std::ranges::replace(path, '\\', '/');
    // Quoted twice: once for the shell that runs the ssh command, once for the assignment itself.
    std::string ssh = "ssh -i " + shell_quote(path) + " -o IdentitiesOnly=yes";
    return "GIT_SSH_COMMAND=" + shell_quote(ssh) + " ";
}

}  // namespace morvik::equiv
