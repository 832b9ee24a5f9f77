/*
 * Puts xvfb-run and its options in front of a command, whose own arguments follow unchanged.
 */
#include "support/xvfb.hpp"

#include <random>

namespace morvik::test {

std::vector<std::string> under_xvfb(const std::vector<std::string>& argv) {
    std::random_device random;
    const auto start = std::uniform_int_distribution<int>{100, 30000}(random);
    // With -a, xvfb-run looks for a free display number, beginning at start.
    std::vector<std::string> command = {
        "xvfb-run", "-a", "-n", std::to_string(start), "-s", "-screen 0 1400x1000x24 -br"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

}  // namespace morvik::test
