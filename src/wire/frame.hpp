// Wire frames: the five kinds of JSON object that travel as WebSocket text messages between a
// machine and the fleet server, tagged by "type".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "wire/sealed.hpp"

namespace morvik::wire {

// The server's opening frame on every connection.
struct ChallengeFrame {
    std::string challenge;
    std::string server_box;   // key text of the server's X25519 box key
    std::string server_sign;  // key text of the server's Ed25519 signing key
    friend bool operator==(const ChallengeFrame&, const ChallengeFrame&) = default;
};

// A ToServer sealed for the server; `sender` is the machine's own box key text.
struct ToServerFrame {
    std::string sender;
    Sealed sealed;
    friend bool operator==(const ToServerFrame&, const ToServerFrame&) = default;
};

// A FromServer sealed by the server for the receiving machine.
struct FromServerFrame {
    Sealed sealed;
    friend bool operator==(const FromServerFrame&, const FromServerFrame&) = default;
};

// A Peer sealed for the machine named by `to`. A machine sends `from` empty; the server fills in
// the sender's name. `keep` is the repository id on published statuses only.
struct RelayFrame {
    std::string id;
    std::string from;
    std::string to;
    Sealed sealed;
    std::optional<std::string> keep;
    friend bool operator==(const RelayFrame&, const RelayFrame&) = default;
};

// The server could not deliver the relay with this id.
struct UndeliveredFrame {
    std::string id;
    std::string reason;
    friend bool operator==(const UndeliveredFrame&, const UndeliveredFrame&) = default;
};

using Frame = std::variant<ChallengeFrame, ToServerFrame, FromServerFrame, RelayFrame, UndeliveredFrame>;

constexpr auto json_shape(json::Tag<ChallengeFrame>) {
    using json::field;
    return json::record<ChallengeFrame>("ChallengeFrame", field("challenge", &ChallengeFrame::challenge),
                                        field("server_box", &ChallengeFrame::server_box),
                                        field("server_sign", &ChallengeFrame::server_sign));
}
constexpr auto json_shape(json::Tag<ToServerFrame>) {
    using json::field;
    return json::record<ToServerFrame>("ToServerFrame", field("sender", &ToServerFrame::sender),
                                       field("sealed", &ToServerFrame::sealed));
}
constexpr auto json_shape(json::Tag<FromServerFrame>) {
    return json::record<FromServerFrame>("FromServerFrame", json::field("sealed", &FromServerFrame::sealed));
}
constexpr auto json_shape(json::Tag<RelayFrame>) {
    using json::field;
    return json::record<RelayFrame>("RelayFrame", field("id", &RelayFrame::id),
                                    field("from", &RelayFrame::from).or_default(),
                                    field("to", &RelayFrame::to), field("sealed", &RelayFrame::sealed),
                                    field("keep", &RelayFrame::keep).omit_when_none());
}
constexpr auto json_shape(json::Tag<UndeliveredFrame>) {
    using json::field;
    return json::record<UndeliveredFrame>("UndeliveredFrame", field("id", &UndeliveredFrame::id),
                                          field("reason", &UndeliveredFrame::reason));
}
constexpr auto json_shape(json::Tag<Frame>) {
    return json::tagged<Frame>("Frame", "type",
                               {"challenge", "to_server", "from_server", "relay", "undelivered"});
}

// The frame as compact JSON, "type" first, fields in their order; a relay without `keep` has no
// "keep" key.
std::string encode_frame(const Frame& frame);

// The frame one text message holds, or "not a frame: {the JSON reader's fault}".
Result<Frame> decode_frame(std::string_view text);

// A fresh relay id: the Base64 text of 12 random bytes, 16 characters.
std::string new_relay_id();

}  // namespace morvik::wire
