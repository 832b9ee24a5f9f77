// Cancelling running work at the end of the program, and waiting for the jobs, bounded.
#include "startup/stop_running_work.hpp"

#include "app/app_state.hpp"
#include "core/logging.hpp"
#include "core/waiting_calls.hpp"
#include "jobs/job_registry.hpp"

namespace morvik::startup {

bool stop_running_work(app::AppHandle& app) {
    interrupt_waiting_calls_for_stop();
    auto state = app.registry().find<app::AppState>();
    if (!state || !state->jobs) return true;  // the setup step never got as far as jobs
    if (state->jobs->stop_jobs(longest_job_stop)) return true;
    log_warn("morvik_lib", "jobs still running after {} s: ending the program without them",
             longest_job_stop.count());
    return false;
}

}  // namespace morvik::startup
