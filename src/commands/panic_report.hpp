// A fault caught at a command or thread boundary, reported as a panic.
#pragma once

#include <exception>
#include <string>

namespace morvik::commands {

// Logs the fault as a panic and answers its message.
std::string report_panic(std::exception_ptr fault);

}  // namespace morvik::commands
