// An application without a window whose data folder is a temporary one, for the setup step and
// the end of the program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/app_handle.hpp"

namespace morvik::startup {

class NoDialogs final : public app::Dialogs {
public:
    bool confirm(const std::string&, const std::string&, const std::string&) override { return false; }
    std::optional<std::string> pick_folder() override { return std::nullopt; }
    void tell(const std::string&, const std::string&) override {}
};

class FolderApp final : public app::AppHandle {
public:
    explicit FolderApp(std::filesystem::path folder) : folder_(std::move(folder)) {}
    void emit(std::string_view, const json::Value&) override {}
    app::Dialogs& dialogs() override { return dialogs_; }
    app::StateRegistry& registry() override { return registry_; }
    Result<std::filesystem::path> data_folder() override { return folder_; }

private:
    std::filesystem::path folder_;
    NoDialogs dialogs_;
    app::StateRegistry registry_;
};

}  // namespace morvik::startup
