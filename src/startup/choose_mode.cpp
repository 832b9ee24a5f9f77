// The three modes of the one program file, chosen before anything else starts.
#include "startup/choose_mode.hpp"

#include <algorithm>
#include <cstdio>

#include "app/data_dir_argument.hpp"
#include "app/process_arguments.hpp"
#include "core/app_identity.hpp"
#include "mcp/bridge_main.hpp"
#include "startup/ignore_broken_pipes.hpp"
#include "startup/run.hpp"

namespace morvik::startup {
namespace {

bool has_argument(std::span<const std::string> args, std::string_view wanted) {
    return std::ranges::find(args, wanted) != args.end();
}

int print_version() {
    const std::string line = std::string(version_line()) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace

Mode mode_from_arguments(std::span<const std::string> args) {
    // The whole command line is scanned for the version switch first, so it wins wherever it
    // stands, also in the place of a --data-dir value.
    if (has_argument(args, "--version") || has_argument(args, "-V")) return Mode::Version;
    if (has_argument(args, "--mcp-bridge")) return Mode::Bridge;
    return Mode::Application;
}

int choose_mode() {
    ignore_broken_pipes();
    switch (mode_from_arguments(app::process_arguments())) {
        case Mode::Version:
            return print_version();
        case Mode::Bridge:
            return run_bridge_mode();
        case Mode::Application:
            break;
    }
    return run();
}

int run_bridge_mode() {
    return mcp::bridge_main(app::data_dir_argument());
}

}  // namespace morvik::startup
