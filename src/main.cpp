// Process entry: the version line, the agent bridge, or the desktop application.
#include "app/choose_mode.hpp"

int main() {
    return morvik::app::choose_mode();
}
