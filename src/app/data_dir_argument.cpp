// The --data-dir switch in its two forms.
#include "app/data_dir_argument.hpp"

#include <string_view>

#include "app/process_arguments.hpp"

namespace morvik::app {

std::optional<std::filesystem::path> data_dir_from_arguments(std::span<const std::string> args) {
    constexpr std::string_view joined = "--data-dir=";
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--data-dir") {
            // A value that looks like a switch is refused, and the search ends with the switch.
            if (i + 1 == args.size() || args[i + 1].empty() || args[i + 1].front() == '-')
                return std::nullopt;
            return std::filesystem::path(args[i + 1]);
        }
        if (arg.starts_with(joined)) {
            if (arg.size() == joined.size()) return std::nullopt;
            return std::filesystem::path(arg.substr(joined.size()));
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> data_dir_argument() {
    return data_dir_from_arguments(process_arguments());
}

}  // namespace morvik::app
