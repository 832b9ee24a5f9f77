// Dialogs answered from the script the host was started with, in the order they are asked.
#pragma once

#include <deque>
#include <mutex>

#include "app/dialogs.hpp"

namespace morvik::test_host {

class ScriptedDialogs : public app::Dialogs {
public:
    ScriptedDialogs(std::deque<bool> confirmations, std::optional<std::string> picked_folder);
    // The next scripted answer; once the script is used up, every confirmation is declined.
    bool confirm(const std::string& title, const std::string& message,
                 const std::string& confirm_label) override;
    // The given folder every time, or cancelled when none was given.
    std::optional<std::string> pick_folder() override;
    // Nothing to answer: the message is dropped.
    void tell(const std::string&, const std::string&) override {}

private:
    std::mutex mutex_;
    std::deque<bool> confirmations_;
    std::optional<std::string> picked_folder_;
};

}  // namespace morvik::test_host
