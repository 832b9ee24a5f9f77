// The terminate handler stands in for a panic hook: it sees every exception that ends the
// process, on the thread where it ends.
#include "core/panic_hook.hpp"

#include <pthread.h>

#include <cstdlib>
#include <mutex>

#include "core/app_identity.hpp"
#include "core/logging.hpp"

namespace morvik {
namespace {

constexpr std::string_view target = "morvik_lib::diagnostics";

std::terminate_handler previous_handler = nullptr;
std::once_flag hook_installed;

std::string thread_name() {
    char name[16] = {};  // the kernel's limit, with the terminating NUL
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return "unnamed";
    return name;
}

void log_panic_line(const std::string& message) {
    log_error(target, "panic: {} (thread '{}')", message, thread_name());
}

[[noreturn]] void on_terminate() {
    try {
        std::exception_ptr fault = std::current_exception();
        log_panic_line(fault ? fault_message(fault) : "terminate called without an active exception");
    } catch (...) {
        // Logging must not stand between the fault and the usual report.
    }
    if (previous_handler) previous_handler();
    std::abort();
}

}  // namespace

void install_panic_hook() {
    std::call_once(hook_installed, [] { previous_handler = std::set_terminate(on_terminate); });
    log_info(target, "{} {} starting", product_name, app_version);
}

std::string fault_message(const std::exception_ptr& fault) {
    try {
        std::rethrow_exception(fault);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown fault";
    }
}

std::string log_panic(const std::exception_ptr& fault) {
    std::string message = fault_message(fault);
    log_panic_line(message);
    return message;
}

}  // namespace morvik
