/*
 * Launches a Python test server as a child process and polls its state folder until ready.json
 * appears, then returns the process together with the parsed file.
 */
#include "support/python_server.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "source_dir.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {

namespace fs = std::filesystem;

StartedServer start_python_server(const std::string& script, const std::vector<std::string>& arguments,
                                  const fs::path& folder, const std::string& what) {
    std::vector<std::string> argv{"/usr/bin/python3",
                                  (fs::path(MORVIK_SOURCE_DIR) / "tests" / "support" / script).string(),
                                  "--folder", folder.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // started owns the process from here on, so the throw below also destroys the ChildProcess.
    StartedServer started{std::make_unique<ChildProcess>(argv, folder / "server.log"), {}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(folder / "ready.json")) {
        // Checking has_ended as well reports a script that fails at once without sitting out the
        // 20 seconds. The log is read before the process object goes away.
        if (started.process->has_ended() || std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(what + " did not start: " + started.process->log());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    started.ready = nlohmann::json::parse(read_file(folder / "ready.json"));
    return started;
}

}  // namespace morvik::test
