// The application context is built on a thread of its own with an 8 MiB stack: one long run of
// literal construction that must not depend on the main thread's stack.
#pragma once

#include <functional>

#include "core/result.hpp"
#include "shell/app_context.hpp"

namespace morvik::startup {

// Runs `generate` on a new thread named "create-context" with an 8,388,608-byte stack and waits
// for it. Errors: "unable to create thread with 8MiB stack"; "the generated application context
// panicked during creation: {message}" when `generate` throws.
Result<shell::AppContext> generate_context_on_thread(const std::function<shell::AppContext()>& generate);

}  // namespace morvik::startup
