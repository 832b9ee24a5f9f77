// Server requests written and sealed, server messages opened and read.
#include "wire/server_messages.hpp"

#include "wire/sealed_message.hpp"

namespace morvik::wire {

// Binds the message templates to the server's two variants: a request becomes compact JSON, plain
// or sealed, and an opened payload is read as a FromServer.
std::string write_server_request(const ToServer& request) {
    return json::write_json(request, json::Layout::Compact);
}

Result<Sealed> seal_server_request(const BoxSecret& own, std::string_view server_box,
                                   const ToServer& request) {
    return seal_message(own, server_box, request);
}

Result<FromServer> open_server_message(const BoxSecret& own, std::string_view server_box,
                                       const Sealed& sealed) {
    // A refusal or error the server sends is a successful Result here, holding that kind.
    return open_message<FromServer>(own, server_box, sealed);
}

}  // namespace morvik::wire
