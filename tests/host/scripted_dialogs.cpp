/*
 * Takes each confirmation's answer from a queue under a lock, then prints the dialog's text and
 * outcome to standard output.
 */
#include "scripted_dialogs.hpp"

#include <fmt/format.h>

#include <cstdio>

namespace morvik::test_host {

ScriptedDialogs::ScriptedDialogs(std::deque<bool> confirmations, std::optional<std::string> picked_folder)
    : confirmations_(std::move(confirmations)), picked_folder_(std::move(picked_folder)) {}

bool ScriptedDialogs::confirm(const std::string& title, const std::string& message,
                              const std::string& confirm_label) {
    bool accepted = false;
    {
        // Looking and taking happen under one lock, so two threads cannot get the same answer.
        std::lock_guard lock{mutex_};
        if (!confirmations_.empty()) {
            accepted = confirmations_.front();
            confirmations_.pop_front();
        }
    }
    // Scripts read these to see which dialogs came up and what they said (line feeds as "\n").
    std::string one_line;
    for (char c : message) one_line += c == '\n' ? std::string{"\\n"} : std::string(1, c);
    fmt::print("dialog text '{}': {}\n", title, one_line);
    fmt::print("dialog '{}': {}\n", title, accepted ? confirm_label : "Cancel");
    // Output to a pipe is buffered in blocks; without the flush a waiting script would not see
    // these lines yet.
    std::fflush(stdout);
    return accepted;
}

std::optional<std::string> ScriptedDialogs::pick_folder() {
    return picked_folder_;
}

}  // namespace morvik::test_host
