// Reading one setting from a snapshot of the configuration.
#include "git/base/config_flag.hpp"

#include <cstdint>

#include "git/base/handles.hpp"

namespace morvik::git {

// Reads single settings through libgit2, turning a failed read into the fallback or none. The
// repository form takes a snapshot and hands it to the form below.
bool config_flag(git_repository* repo, const std::string& key, bool fallback) {
    git_config* raw = nullptr;
    if (git_repository_config_snapshot(&raw, repo) < 0) {
        git_error_clear();
        return fallback;
    }
    Config config{raw};
    return config_flag(config.get(), key, fallback);
}

bool config_flag(git_config* config, const std::string& key, bool fallback) {
    int on = 0;
    if (git_config_get_bool(&on, config, key.c_str()) < 0) {
        // The failure is answered by the fallback, so libgit2's stored error must not linger for a
        // later call to report.
        git_error_clear();
        return fallback;
    }
    return on != 0;
}

std::optional<int> config_number(git_config* config, const std::string& key) {
    std::int32_t value = 0;
    if (git_config_get_int32(&value, config, key.c_str()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return value;
}

}  // namespace morvik::git
