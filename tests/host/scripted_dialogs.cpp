#include "scripted_dialogs.hpp"

#include <fmt/format.h>

#include <cstdio>

namespace morvik::test_host {

ScriptedDialogs::ScriptedDialogs(std::deque<bool> confirmations, std::optional<std::string> picked_folder)
    : confirmations_(std::move(confirmations)), picked_folder_(std::move(picked_folder)) {}

bool ScriptedDialogs::confirm(const std::string& title, const std::string&,
                              const std::string& confirm_label) {
    bool accepted = false;
    {
        std::lock_guard lock{mutex_};
        if (!confirmations_.empty()) {
            accepted = confirmations_.front();
            confirmations_.pop_front();
        }
    }
    // Scripts read this to see which dialogs came up.
    fmt::print("dialog '{}': {}\n", title, accepted ? confirm_label : "Cancel");
    std::fflush(stdout);
    return accepted;
}

std::optional<std::string> ScriptedDialogs::pick_folder() {
    return picked_folder_;
}

}  // namespace morvik::test_host
