// A command test on one repository: the real dispatcher and runtime, calls by name with the
// repository's path.
#pragma once

#include <gtest/gtest.h>

#include "command_test_app.hpp"
#include "commands/dispatch/runtime.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {

class RepositoryCommandTest : public ::testing::Test {
protected:
    Answer call_with(std::string name, const std::string& record) {
        auto [command_call, future] = make_call(app, std::move(name), record);
        commands::invoke_handler(std::move(command_call), runtime);
        return wait_for(future);
    }
    // The record {"path": …} with `more` keys after it.
    Answer call(std::string name, const std::string& more = "") {
        return call_with(std::move(name), R"({"path":")" + repo.path_text() + "\"" + more + "}");
    }
    std::string rev(const std::string& revision) { return repo.git({"rev-parse", revision}).substr(0, 40); }

    TempRepo repo = TempRepo::with_commits(1);
    TestApp app;
    commands::Runtime runtime{{.workers = 2, .blocking_threads = 1}};
};

}  // namespace morvik::test
