#include "network/receive_hook.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>

#include "core/file_descriptor.hpp"

extern char** environ;

namespace morvik::network {
namespace {

namespace fs = std::filesystem;

// Names whose values in our environment would point the hook's git at another repository.
constexpr const char* cleared_names[] = {"GIT_DIR",
                                         "GIT_WORK_TREE",
                                         "GIT_INDEX_FILE",
                                         "GIT_OBJECT_DIRECTORY",
                                         "GIT_ALTERNATE_OBJECT_DIRECTORIES",
                                         "GIT_QUARANTINE_PATH",
                                         "GIT_COMMON_DIR",
                                         "GIT_NAMESPACE"};

std::vector<std::string> hook_environment(const std::vector<std::string>& added) {
    std::map<std::string, std::string> values;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) values[text.substr(0, equals)] = text;
    }
    for (const char* name : cleared_names) values.erase(name);
    for (const std::string& text : added) values[text.substr(0, text.find('='))] = text;
    std::vector<std::string> out;
    for (auto& [name, text] : values) out.push_back(std::move(text));
    return out;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

void drain(int fd) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
    }
}

}  // namespace

std::optional<fs::path> find_hook(const fs::path& hooks, const std::string& name) {
    const fs::path path = hooks / name;
    std::error_code error;
    if (!fs::is_regular_file(path, error) || ::access(path.c_str(), X_OK) != 0) return std::nullopt;
    return path;
}

bool run_receive_hook(const HookRun& run) {
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return false;
    FileDescriptor input_read{input[0]}, input_write{input[1]};
    if (::pipe2(output, O_CLOEXEC) != 0) return false;
    FileDescriptor output_read{output[0]}, output_write{output[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input_read.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, output_write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, output_write.get(), 2);
    posix_spawn_file_actions_addchdir_np(&actions, run.folder.c_str());
    std::vector<std::string> arguments{run.program.string()};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    std::vector<std::string> environment = hook_environment(run.environment);
    auto argv = pointers(arguments);
    auto envp = pointers(environment);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, run.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    input_read.reset();
    output_write.reset();
    if (spawned != 0) return false;

    // A hook that stops reading (a broken pipe) has had its input.
    (void)write_all(input_write.get(), run.input);
    input_write.reset();
    drain(output_read.get());
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace morvik::network
