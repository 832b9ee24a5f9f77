// Serving a call another machine made: the command runs on the blocking pool (or the failed
// certificate check is the answer), and the reply goes back under the call's relay id.
#pragma once

#include <memory>
#include <string>

#include "core/json_value.hpp"
#include "core/result.hpp"
#include "fleet/fleet_state.hpp"
#include "wire/box_keys.hpp"

namespace morvik::fleet {

struct RemoteCall {
    std::string id;  // the relay id the reply goes back under
    std::string caller;
    std::string caller_key;
    wire::BoxSecret secret;
    Status cert_check;
    std::string command;
    json::Value args;
};

// Starts the work and returns at once. A reply that cannot be sealed, or whose connection has
// ended, is dropped: the caller's own time limit ends its wait.
void serve_remote_call(FleetShared& shared, std::shared_ptr<OutgoingQueue> own, RemoteCall call);

}  // namespace morvik::fleet
