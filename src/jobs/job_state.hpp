// The application state a job's thread works with, found through the application handle.
#pragma once

#include <stdexcept>

#include "app/app_handle.hpp"
#include "app/app_state.hpp"

namespace morvik::jobs {

// The setup step registers the state before any job can start; its absence is a fault.
inline app::AppState& job_state(app::AppHandle& app) {
    auto state = app.registry().find<app::AppState>();
    if (!state) throw std::logic_error("the application state is not registered");
    return *state;
}

}  // namespace morvik::jobs
