// Cancelling running work at the end of the program, and waiting for the jobs, bounded.
#include "startup/stop_running_work.hpp"

#include "app/app_state.hpp"
#include "core/logging.hpp"
#include "core/waiting_calls.hpp"
#include "fleet/fleet_state.hpp"
#include "jobs/job_registry.hpp"

namespace morvik::startup {
namespace {

// The fleet's thread would otherwise run on while the program's static state is destroyed.
void stop_fleet(app::AppHandle& app) {
    if (auto fleet = app.registry().find<fleet::Fleet>()) fleet->shared->runtime.stop();
}

}  // namespace

bool stop_running_work(app::AppHandle& app) {
    interrupt_waiting_calls_for_stop();
    auto state = app.registry().find<app::AppState>();
    if (!state || !state->jobs || state->jobs->stop_jobs(longest_job_stop)) {
        stop_fleet(app);
        return true;
    }
    log_warn("morvik_lib", "jobs still running after {} s: ending the program without them",
             longest_job_stop.count());
    return false;
}

}  // namespace morvik::startup
