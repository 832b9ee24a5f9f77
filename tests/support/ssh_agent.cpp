/*
 * Runs ssh-agent on a socket in a temporary folder and loads keys into it through ssh-add, which
 * finds the agent by SSH_AUTH_SOCK.
 */
#include "support/ssh_agent.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/run_program.hpp"

namespace morvik::test {

SshAgent::SshAgent() {
    // With -D the agent stays in the foreground, so the ChildProcess is the agent itself and not a
    // parent that forks and exits.
    agent_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"ssh-agent", "-D", "-a", socket().string()}, dir_ / "agent.log");
    // Allows 6000 rounds of 10 ms, about a minute.
    for (int i = 0; i < 6000 && !std::filesystem::exists(socket()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!std::filesystem::exists(socket()))
        throw std::runtime_error("ssh-agent did not start: " + agent_->log());
}

// Members go in reverse order: the agent first, then the folder with its socket and log.
SshAgent::~SshAgent() = default;

void SshAgent::add(const std::filesystem::path& key) const {
    ProgramRun added =
        run_program({"ssh-add", key.string()}, RunOptions{.env = {{"SSH_AUTH_SOCK", socket().string()}}});
    if (added.exit_code != 0) throw std::runtime_error("ssh-add failed: " + added.err);
}

}  // namespace morvik::test
