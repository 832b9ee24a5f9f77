// What machines of one fleet say to each other inside relays: a call, the reply to a call, or an
// event that needs no answer. The server relays them and cannot read them.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/json_record.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"
#include "wire/grend_cert.hpp"
#include "wire/sealed.hpp"

namespace morvik::wire {

// A JSON value passed on as it is held, every object inside it written with its keys in ascending
// byte order.
struct FreeValue {
    json::Value value;
    friend bool operator==(const FreeValue&, const FreeValue&) = default;
};

// A call's outcome: {"Ok": value} or {"Err": text}.
using PeerResult = std::expected<FreeValue, std::string>;

struct PeerCall {
    GrendCert cert;       // the caller's current grend certificate
    std::string command;  // a command of the remote dispatcher
    FreeValue args;       // keyed as the front end keys the command's arguments
    friend bool operator==(const PeerCall&, const PeerCall&) = default;
};
struct PeerReply {
    PeerResult result;
    friend bool operator==(const PeerReply&, const PeerReply&) = default;
};
struct PeerEvent {
    std::string kind;  // "status" or "job"; others are read and ignored
    FreeValue data;
    friend bool operator==(const PeerEvent&, const PeerEvent&) = default;
};

using Peer = std::variant<PeerCall, PeerReply, PeerEvent>;

constexpr auto json_shape(json::Tag<PeerCall>) {
    using json::field;
    return json::record<PeerCall>("Call", field("cert", &PeerCall::cert),
                                  field("command", &PeerCall::command), field("args", &PeerCall::args));
}
constexpr auto json_shape(json::Tag<PeerReply>) {
    return json::record<PeerReply>("Reply", json::field("result", &PeerReply::result));
}
constexpr auto json_shape(json::Tag<PeerEvent>) {
    using json::field;
    return json::record<PeerEvent>("Event", field("kind", &PeerEvent::kind), field("data", &PeerEvent::data));
}
constexpr auto json_shape(json::Tag<Peer>) {
    return json::tagged<Peer>("Peer", "type", {"call", "reply", "event"});
}

// The message as compact JSON, "type" first.
std::string write_peer_message(const Peer& message);

// Every SSH key path in an equivalent command line inside a reply (its "Ok" value or "Err" text)
// or a "job" event's data becomes "[redacted]"; calls and other events stay as they are.
Peer redact_peer_message(Peer message);

// Redacts (above), writes and seals the message for the receiving machine's box key, so that no
// reply or job event leaves with this machine's key paths. Errors of seal_for.
Result<Sealed> seal_peer_message(const BoxSecret& own, std::string_view recipient_key, const Peer& message);

// Opens a relay's payload with the sending machine's box key and reads it: errors of open_sealed,
// or "unexpected message: {the JSON reader's fault}".
Result<Peer> open_peer_message(const BoxSecret& own, std::string_view sender_key, const Sealed& sealed);

}  // namespace morvik::wire

namespace morvik::json {

template <>
struct Codec<wire::FreeValue> {
    static Decoded<wire::FreeValue> decode(const Value& v, Context) { return wire::FreeValue{v}; }
    static Value encode(const wire::FreeValue& v) { return without_positions(v.value); }
};

// Read as an externally tagged choice of "Ok" (any value) and "Err" (a text).
template <>
struct Codec<wire::PeerResult> {
    static Decoded<wire::PeerResult> decode(const Value& v, Context c);
    static Value encode(const wire::PeerResult& result);
};

}  // namespace morvik::json
