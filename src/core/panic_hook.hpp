// Panic reporting: a fault (an exception nobody answers) is logged as "panic: {message}" at
// ERROR under morvik_lib::diagnostics, wherever it ends.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "core/result.hpp"

namespace morvik {

// Once per process: a terminate handler that logs the panic line for the exception that ends
// the process (on the thread it ends on) and then runs the handler it replaced, which reports
// on standard error and aborts. Every call logs "Morvik 0.2.0 starting" at INFO.
void install_panic_hook();

// what() of a std::exception, else "unknown fault".
std::string fault_message(const std::exception_ptr& fault);

// Logs "panic: {message} (thread '{name}')" and answers the message, for the failed task's answer.
std::string log_panic(const std::exception_ptr& fault);

// Runs the body at a thread's top or a command's boundary: a fault that escapes it is logged
// with log_panic and answered as its message.
template <class Body>
Status run_guarded(Body&& body) {
    try {
        std::forward<Body>(body)();
        return {};
    } catch (...) {
        return fail(log_panic(std::current_exception()));
    }
}

}  // namespace morvik
