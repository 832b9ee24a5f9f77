// Equivalent git command lines: "git" and its arguments, each quoted as a shell word.
#pragma once

#include <string>
#include <vector>

namespace morvik::equiv {

// "git" followed by each argument through shell_quote, joined by single blanks.
std::string git_command_line(const std::vector<std::string>& arguments);

// git -c user.name={name} -c user.email={email} {arguments...}
std::string git_command_with_identity(const std::string& name, const std::string& email,
                                      const std::vector<std::string>& arguments);

// git {arguments...} -- {paths...}; the "--" is written even without paths.
std::string git_command_with_paths(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& paths);

}  // namespace morvik::equiv
