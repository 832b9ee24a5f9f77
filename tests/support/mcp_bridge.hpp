// A real `morvik --mcp-bridge` process that a test talks to through its standard input and
// output, as an agent tool would.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace morvik::test {

class Bridge {
public:
    // Starts the bridge of the data folder in the work folder, its standard error into err_file.
    Bridge(const std::filesystem::path& data, const std::filesystem::path& work,
           const std::filesystem::path& err_file);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;
    void send(const std::string& text);
    void close_input();
    // The next line of its standard output, what came before its end, or "(timeout)" after
    // timeout_ms without a byte.
    std::string line(int timeout_ms = 10000);
    // Its exit code once it ended, waiting up to ten seconds; -1 while it runs.
    int wait();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int exit_code_ = -1;
};

}  // namespace morvik::test
