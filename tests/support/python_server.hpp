// Starting one of the test servers written in Python (tests/support/*.py): each takes its state
// folder as --folder and writes ready.json there once it listens.
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace morvik::test {

struct StartedServer {
    std::unique_ptr<ChildProcess> process;
    nlohmann::json ready;  // what the server wrote to ready.json
};

// Runs tests/support/{script} with Debian's own interpreter (the one that sees the python3-*
// packages) and the arguments, its log in {folder}/server.log, and waits up to 20 seconds for
// ready.json; throws with the log, naming `what`, when the server does not start.
StartedServer start_python_server(const std::string& script, const std::vector<std::string>& arguments,
                                  const std::filesystem::path& folder, const std::string& what);

}  // namespace morvik::test
