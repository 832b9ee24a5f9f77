// FromServer in a debugging notation, for the error a request gives when the server answered
// with another kind than it waits for.
#pragma once

#include <string>

#include "wire/server_messages.hpp"

namespace morvik::wire {

// "Revoked", "Refused { reason: \"no\" }", "Welcome { machine: \"a\", join_string: \"…\",
// fleet: [MachineInfo { name: …, last_seen: Some(5), version: None, revoked: false }] }".
std::string render_from_server(const FromServer& message);

// "unexpected answer: " followed by the rendering.
std::string unexpected_answer(const FromServer& message);

}  // namespace morvik::wire
