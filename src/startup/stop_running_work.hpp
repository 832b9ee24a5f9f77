// The end of the program, before the state that work reaches goes away.
#pragma once

#include <chrono>

#include "app/app_handle.hpp"

namespace morvik::startup {

// The longest the end of the program waits for running jobs.
constexpr std::chrono::seconds longest_job_stop{10};

// Cancels what runs: every watched thread's waiting calls are interrupted from now on (a FIFO
// open, a network read), jobs waiting for an answer find their question cancelled, waiting
// claims give up; then waits for the job threads to end, at most `longest_job_stop`, and ends the
// fleet's threads. Answers whether none runs any more. When one still does, the caller ends the
// process at once, as a kill would, rather than free the state under it.
bool stop_running_work(app::AppHandle& app);

}  // namespace morvik::startup
