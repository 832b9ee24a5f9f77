/*
 * Drives one machine's side of the fleet protocol over a test client. connect() must succeed
 * first, because it stores the challenge whose contents the later steps use: the challenge text
 * goes into join and hello, and the server's box key seals requests and opens answers. The
 * machine's secret outlives a connection, so connecting again keeps the same box key.
 */
#include "support/fleet_test_machine.hpp"

#include <stdexcept>

namespace morvik::test {

bool FleetTestMachine::connect(const FleetServer& server, std::chrono::milliseconds wait) {
    client = std::make_unique<WireTestClient>(server.url(), server.authority());
    auto got = client->receive(wait);
    // A result without text is reported as false, so a test can expect silence; a text that is
    // some other frame, or none at all, throws instead.
    if (!got.text) return false;
    auto frame = wire::decode_frame(*got.text);
    if (!frame || !std::holds_alternative<wire::ChallengeFrame>(*frame))
        throw std::runtime_error("the first frame is no challenge: " + *got.text);
    challenge = std::get<wire::ChallengeFrame>(*frame);
    return true;
}

Result<wire::FromServer> FleetTestMachine::join(const FleetServer& server, const std::string& name,
                                                const std::string& code) {
    if (!connect(server)) return fail("no challenge came");
    return request(wire::JoinRequest{challenge.challenge, name, server.password(), code, "0.2.0"});
}

Result<wire::FromServer> FleetTestMachine::hello(const FleetServer& server, const std::string& name) {
    if (!connect(server)) return fail("no challenge came");
    return request(wire::HelloRequest{challenge.challenge, name, "0.2.0"});
}

void FleetTestMachine::send_request(const wire::ToServer& request) {
    // The key is the one announced in the challenge, not server.server_box(), so requests are
    // sealed for whatever key the connection presented.
    auto sealed = wire::seal_server_request(secret, challenge.server_box, request);
    if (!sealed) throw std::runtime_error(sealed.error());
    client->send(wire::encode_frame(wire::ToServerFrame{box_key(), *sealed}));
}

Result<wire::FromServer> FleetTestMachine::request(const wire::ToServer& request) {
    send_request(request);
    // The next message is taken as the answer without matching it to the request, so read earlier
    // messages first.
    return next_message();
}

void FleetTestMachine::relay(const std::string& id, const std::string& to, const std::string& to_box_key,
                             const wire::Peer& message, std::optional<std::string> keep) {
    // Sealed for the receiving machine's key, unlike send_request, which seals for the server.
    auto sealed = wire::seal_peer_message(secret, to_box_key, message);
    if (!sealed) throw std::runtime_error(sealed.error());
    client->send(wire::encode_frame(wire::RelayFrame{id, "", to, *sealed, std::move(keep)}));
}

wire::Frame FleetTestMachine::next_frame(std::chrono::milliseconds wait) {
    auto got = client->receive(wait);
    // Checked before the missing text, so that an ended connection is reported with its reason and
    // not as a mere timeout.
    if (got.closed) throw std::runtime_error("the connection ended: " + got.close_reason);
    if (!got.text) throw std::runtime_error("no frame came");
    auto frame = wire::decode_frame(*got.text);
    if (!frame) throw std::runtime_error(frame.error());
    return *frame;
}

Result<wire::FromServer> FleetTestMachine::next_message(std::chrono::milliseconds wait) {
    wire::Frame frame = next_frame(wait);
    // Another kind of frame comes back as a failed Result, while a timeout or an ended connection
    // throws from next_frame.
    if (!std::holds_alternative<wire::FromServerFrame>(frame))
        return fail("not a from_server frame: " + wire::encode_frame(frame));
    return wire::open_server_message(secret, challenge.server_box,
                                     std::get<wire::FromServerFrame>(frame).sealed);
}

}  // namespace morvik::test
