// A fleet server for tests (tests/support/fleet_server.py on Debian's python3-websockets and
// python3-nacl) on 127.0.0.1: plain WebSocket (zhq+ws://) or TLS with a certificate from an
// authority of the test's own (zhq://). It speaks the fleet wire format, signs grend certificates
// and relays between machines; a test scripts its faults and notices.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {

struct FleetServerOptions {
    bool tls = false;
    std::string password = "fleet password";
    // One-time codes: each admits one join or one take_command.
    std::vector<std::string> codes = {"100001", "100002", "100003", "100004", "100005", "100006"};
    std::int64_t cert_lifetime = 3600;  // seconds a grend session lasts
};

class FleetServer {
public:
    // Starts the server and waits until it listens; throws with its log when it cannot.
    explicit FleetServer(FleetServerOptions options = {});
    ~FleetServer();
    FleetServer(const FleetServer&) = delete;
    FleetServer& operator=(const FleetServer&) = delete;

    int port() const { return port_; }
    // "zhq+ws://127.0.0.1:{port}#sha256:…" (or "zhq://…" with TLS), naming the server's keys.
    const std::string& join_string() const { return join_string_; }
    // "ws://127.0.0.1:{port}" or "wss://…".
    std::string url() const;
    const std::string& server_box() const { return server_box_; }
    const std::string& server_sign() const { return server_sign_; }
    const std::string& fingerprint() const { return fingerprint_; }
    const std::string& password() const { return password_; }
    // The PEM file of the authority that signed the TLS certificate.
    std::filesystem::path authority() const { return dir_ / "ca.pem"; }

    // Replaces the scripted faults; the server reads them afresh for every decision. A JSON object:
    //   "challenge", "join", "hello", "take_command", "renew", "drop_command", "get_fleet",
    //   "revoke", "relay": an action for that step: {"delay": seconds} answers late,
    //   {"silent": true} not at all, {"close": {"code": 4001, "reason": "…"}} closes,
    //   {"raw": "text"} sends that text message, {"send": {FromServer}} seals that message in place
    //   of the answer; "times": n makes the action lapse after n uses.
    //   {"hold": true} for "challenge" keeps a new connection waiting for its challenge until
    //   release_held (the event {"held": true} tells it came).
    //   "impostor": true: new connections announce other keys than the join string names.
    //   "wrong_sign_key": true: certificates are signed with another key than server_sign.
    //   "wrong_box_key": true: answers are sealed with another key than server_box.
    void set_faults(const std::string& faults_json) const;

    // Notices the test sends, each carried out before the call returns: revoke a machine (it gets
    // "revoked", the others a presence notice), seal a FromServer for a connected machine, send a
    // raw text message to it, or close its connection.
    void revoke(const std::string& machine) const;
    void send_message(const std::string& machine, const std::string& from_server_json) const;
    void send_text(const std::string& machine, const std::string& text) const;
    void close(const std::string& machine, int code, const std::string& reason) const;
    // Pings every connection held before its challenge and returns once each has answered the
    // ping; then sends them their challenges.
    void ping_held() const;
    void release_held() const;

    // What the server saw, one JSON object a line: {"machine", "sender", "request"} for each
    // request (password and code left out), {"relay": frame} for each relay, {"gone": machine}
    // when a machine's connection ended, {"held": true} and {"ponged": n} for held connections.
    std::vector<std::string> events() const;
    std::string log() const;

private:
    void control(const std::string& command_json) const;

    TempDir dir_;
    bool tls_ = false;
    std::string password_;
    int port_ = 0;
    std::string join_string_, server_box_, server_sign_, fingerprint_;
    std::unique_ptr<ChildProcess> server_;
    mutable int commands_sent_ = 0;
};

}  // namespace morvik::test
