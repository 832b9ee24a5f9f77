// A command test of a changing command: the repository fixture with an AppState whose job
// registry holds the claims.
#pragma once

#include <memory>

#include "app/app_state.hpp"
#include "jobs/job_registry.hpp"
#include "repository_command_fixture.hpp"

namespace morvik::test {

class ChangingCommandTest : public RepositoryCommandTest {
protected:
    void SetUp() override {
        state->jobs = jobs::new_job_registry();
        app.registry().manage(state);
    }
    std::shared_ptr<app::AppState> state = std::make_shared<app::AppState>();
};

}  // namespace morvik::test
