/*
 * Rethrows a stored fault to reach its text, then logs that text and returns it.
 */
#include "commands/panic_report.hpp"

#include <spdlog/spdlog.h>

namespace morvik::commands {

std::string report_panic(std::exception_ptr fault) {
    // Stays the message for anything thrown that is not a std::exception.
    std::string message = "unknown fault";
    try {
        // Needs a non-null pointer; rethrowing a null one is undefined.
        std::rethrow_exception(fault);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    spdlog::error("panic: {}", message);
    return message;
}

}  // namespace morvik::commands
