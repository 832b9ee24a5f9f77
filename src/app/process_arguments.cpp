// Reading the command line from /proc keeps data_dir_argument free of stored state.
#include "app/process_arguments.hpp"

#include <fstream>
#include <iterator>

namespace morvik::app {

std::vector<std::string> process_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Every argument, the empty one included, ends with a NUL byte.
    std::vector<std::string> all;
    std::string current;
    for (char c : raw) {
        if (c != '\0') {
            current += c;
            continue;
        }
        all.push_back(std::move(current));
        current.clear();
    }
    if (!current.empty()) all.push_back(std::move(current));
    if (all.empty()) return {};
    return {std::make_move_iterator(all.begin() + 1), std::make_move_iterator(all.end())};
}

}  // namespace morvik::app
