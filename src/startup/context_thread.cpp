// POSIX threads, since std::thread cannot be given a stack size.
#include "startup/context_thread.hpp"

#include <pthread.h>

#include <optional>

#include "core/panic_hook.hpp"

namespace morvik::startup {

namespace {

// Runs the generator on a thread whose stack size is set here, with one job on the caller's stack
// as the only thing the two threads share. The thread leaves either a context or an exception in
// it, and the caller reads it only after the join.
constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

struct ContextJob {
    const std::function<shell::AppContext()>& generate;
    std::optional<shell::AppContext> context;
    std::exception_ptr fault;
};

void* build_context(void* job_pointer) {
    auto& job = *static_cast<ContextJob*>(job_pointer);
    try {
        job.context = job.generate();
    } catch (...) {
        // An exception must not leave a pthread start routine, so it is carried across to the
        // joining thread.
        job.fault = std::current_exception();
    }
    return nullptr;
}

}  // namespace

Result<shell::AppContext> generate_context_on_thread(const std::function<shell::AppContext()>& generate) {
    ContextJob job{generate, std::nullopt, nullptr};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_t thread;
    // A refused stack size skips pthread_create, so thread stays unset and must not be joined.
    const bool started = pthread_attr_setstacksize(&attributes, context_stack_size) == 0 &&
                         pthread_create(&thread, &attributes, build_context, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) return fail("unable to create thread with 8MiB stack");
    pthread_setname_np(thread, "create-context");
    pthread_join(thread, nullptr);
    if (job.fault)
        return fail("the generated application context panicked during creation: " +
                    fault_message(job.fault));
    // Without a fault, build_context has filled context, so it can be dereferenced.
    return std::move(*job.context);
}

}  // namespace morvik::startup
