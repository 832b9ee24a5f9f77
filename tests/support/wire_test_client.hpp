// A WebSocket client for tests that talks to the test fleet server the way a machine does: one
// text message at a time, over ws:// or over wss:// trusting the test's own authority, with
// waits that end.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace morvik::test {

// What one wait for a message brought.
struct WireReceived {
    std::optional<std::string> text;  // a text message
    bool closed = false;              // the connection ended instead
    int close_code = 0;               // the server's close code, when it sent one
    std::string close_reason;
    bool timed_out() const { return !text && !closed; }
};

class WireTestClient {
public:
    // Connects and completes the WebSocket handshake; throws when either fails.
    explicit WireTestClient(const std::string& url, const std::filesystem::path& authority = {});
    ~WireTestClient();
    WireTestClient(const WireTestClient&) = delete;
    WireTestClient& operator=(const WireTestClient&) = delete;

    void send(const std::string& text);
    // The next message, or a time-out after `wait` (a read still under way carries on into the
    // next call), or the end of the connection.
    WireReceived receive(std::chrono::milliseconds wait = std::chrono::seconds(5));

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace morvik::test
