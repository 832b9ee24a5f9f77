// A machine of a test fleet, scripted by a test on one connection to the test fleet server: it
// reads the challenge, joins or says hello, sends requests and relays, and reads what comes, with
// this program's own wire library. Tests use it as the other machine of the fleet.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "support/fleet_server.hpp"
#include "support/wire_test_client.hpp"
#include "wire/frame.hpp"
#include "wire/peer_message.hpp"
#include "wire/server_messages.hpp"

namespace morvik::test {

struct FleetTestMachine {
    wire::BoxSecret secret = wire::generate_box_secret();
    std::unique_ptr<WireTestClient> client;
    wire::ChallengeFrame challenge;

    std::string box_key() const { return wire::box_public_key(secret); }

    // Opens a connection and reads the challenge; false when none came within `wait`.
    bool connect(const FleetServer& server, std::chrono::milliseconds wait = std::chrono::seconds(5));
    // Connects and joins with the server's password and the code; the server's answer.
    Result<wire::FromServer> join(const FleetServer& server, const std::string& name,
                                  const std::string& code);
    // Connects and says hello as the named machine; the server's answer.
    Result<wire::FromServer> hello(const FleetServer& server, const std::string& name);

    // Seals the request for the server and sends it; request() also reads the next message.
    void send_request(const wire::ToServer& request);
    Result<wire::FromServer> request(const wire::ToServer& request);
    // Seals the message for the named machine's box key and relays it under `id`.
    void relay(const std::string& id, const std::string& to, const std::string& to_box_key,
               const wire::Peer& message, std::optional<std::string> keep = std::nullopt);

    // The next frame; throws when none came within `wait` or the connection ended.
    wire::Frame next_frame(std::chrono::milliseconds wait = std::chrono::seconds(5));
    // The next frame as a server message, opened.
    Result<wire::FromServer> next_message(std::chrono::milliseconds wait = std::chrono::seconds(5));
};

}  // namespace morvik::test
