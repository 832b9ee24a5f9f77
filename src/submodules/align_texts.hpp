// The texts of an align run: the message split into summary and description, a failure worded
// with the steps done before it, and command lines scoped to a submodule.
#pragma once

#include <string>
#include <vector>

namespace morvik::submodules {

struct MessageParts {
    std::string summary;
    std::string description;
};

// The message trimmed, split at line feeds (a carriage return before one belongs to the line
// end); the first line trimmed, the others joined with a line feed and trimmed.
MessageParts split_align_message(const std::string& message);

// "{text}. Nothing was changed." without steps done, else "{text}. Done before it: {steps}. The
// repository itself wasn't committed."
std::string align_failure_text(const std::string& text, const std::vector<std::string>& done);

// "{path}: {error}".
std::string align_item_failure_text(const std::string& path, const std::string& error);

// The line with its first "git " (after the SSH prefix when it starts with it) written as
// "git -C {path} ".
std::string scope_command_to_submodule(const std::string& line, const std::string& path,
                                       const std::string& ssh_prefix);

// The first 7 digits of a full id.
std::string short_id(const std::string& id);

}  // namespace morvik::submodules
