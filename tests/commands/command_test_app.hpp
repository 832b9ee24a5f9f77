// What command tests need around the real dispatcher: an application handle that records events
// and answers dialogs, a responder whose reply a test can wait for, and a call builder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_handle.hpp"
#include "commands/dispatch/command_call.hpp"
#include "commands/table/invoke_handler.hpp"
#include "core/json_reader.hpp"

namespace morvik::test {

class NoDialogs : public app::Dialogs {
public:
    bool confirm(const std::string&, const std::string&, const std::string&) override { return false; }
    std::optional<std::string> pick_folder() override { return std::nullopt; }
    void tell(const std::string&, const std::string&) override {}
};

struct EmittedEvent {
    std::string name;
    json::Value payload;
};

class TestApp : public app::AppHandle {
public:
    explicit TestApp(std::filesystem::path data_folder = {}) : data_folder_(std::move(data_folder)) {}
    void emit(std::string_view event, const json::Value& payload) override {
        std::lock_guard lock{mutex_};
        events_.push_back({std::string(event), payload});
    }
    app::Dialogs& dialogs() override { return dialogs_; }
    app::StateRegistry& registry() override { return registry_; }
    Result<std::filesystem::path> data_folder() override {
        if (data_folder_.empty()) return fail("no app data directory: no folder in this test");
        return data_folder_;
    }
    std::vector<EmittedEvent> events() {
        std::lock_guard lock{mutex_};
        return events_;
    }

private:
    std::filesystem::path data_folder_;
    NoDialogs dialogs_;
    app::StateRegistry registry_;
    std::mutex mutex_;
    std::vector<EmittedEvent> events_;
};

// The reply, and the thread that gave it.
struct Answer {
    commands::Reply reply;
    std::thread::id thread;
};

class PromisedResponder : public commands::Responder {
public:
    explicit PromisedResponder(std::promise<Answer> promise) : promise_(std::move(promise)) {}
    void reply(commands::Reply reply) override {
        promise_.set_value({std::move(reply), std::this_thread::get_id()});
    }

private:
    std::promise<Answer> promise_;
};

// A call with this JSON text as its argument record (parsed as the shell would hand it).
inline std::pair<commands::CommandCall, std::future<Answer>> make_call(TestApp& app, std::string name,
                                                                       std::string_view record) {
    std::promise<Answer> promise;
    auto future = promise.get_future();
    auto parsed = json::parse_json(record);
    EXPECT_TRUE(parsed.has_value()) << record;
    commands::CommandCall call{std::move(name), parsed ? json::without_positions(*parsed) : json::Value{},
                               &app, nullptr, std::make_unique<PromisedResponder>(std::move(promise))};
    return {std::move(call), std::move(future)};
}

inline Answer wait_for(std::future<Answer>& future) {
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return future.get();
}

// The JSON string of an error text, as a failure reply carries it.
inline std::string error_json(std::string_view text) {
    return json::write_json(json::Value::from_string(std::string(text)), json::Layout::Compact);
}

}  // namespace morvik::test
