// Equivalent git command lines: "git" and its arguments, each quoted as a shell word.
#include "equiv/git_command_line.hpp"

#include "equiv/shell_quote.hpp"

namespace morvik::equiv {

std::string git_command_line(const std::vector<std::string>& arguments) {
    std::string line = "git";
    for (const auto& argument : arguments) {
        line += ' ';
        line += shell_quote(argument);
    }
    return line;
}

std::string git_command_with_identity(const std::string& name, const std::string& email,
                                      const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"-c", "user.name=" + name, "-c", "user.email=" + email};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return git_command_line(all);
}

std::string git_command_with_paths(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& paths) {
    std::vector<std::string> all = arguments;
    all.push_back("--");
    all.insert(all.end(), paths.begin(), paths.end());
    return git_command_line(all);
}

}  // namespace morvik::equiv
