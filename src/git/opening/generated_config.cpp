// The process-wide generated configuration behind a reader-writer lock: a generation writes its
// files outside the lock and only swaps the result in, so opens never wait for file writing.
#include "git/opening/generated_config.hpp"

#include <mutex>
#include <shared_mutex>

#include "git/opening/repository_folder_key.hpp"

namespace morvik::git {

namespace {

struct Current {
    std::shared_mutex lock;
    std::optional<GeneratedConfig> config;
};

Current& current() {
    static Current state;
    return state;
}

}  // namespace

void replace_generated_config(std::optional<GeneratedConfig> config) {
    auto& state = current();
    std::unique_lock guard(state.lock);
    state.config = std::move(config);
}

std::optional<GeneratedConfig> current_generated_config() {
    auto& state = current();
    std::shared_lock guard(state.lock);
    return state.config;
}

std::optional<GeneratedFiles> generated_files_for(const std::filesystem::path& folder) {
    std::string key = repository_folder_key(folder);
    // A repository's ".git" folder stands for its working folder, the one the library names.
    if (auto slash = key.rfind('/'); slash != std::string::npos && key.substr(slash + 1) == ".git")
        key.erase(slash == 0 ? 1 : slash);
    auto& state = current();
    std::shared_lock guard(state.lock);
    if (!state.config) return std::nullopt;
    auto found = state.config->repos.find(key);
    return found != state.config->repos.end() ? found->second : state.config->library;
}

}  // namespace morvik::git
