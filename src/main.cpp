// Process entry: the version line, the agent bridge, or the desktop application.
#include "startup/choose_mode.hpp"

int main() {
    return morvik::startup::choose_mode();
}
