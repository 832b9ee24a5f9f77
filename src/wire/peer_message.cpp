// Peer messages written, redacted, sealed, opened and read.
#include "wire/peer_message.hpp"

#include <array>

#include "core/json_nlohmann.hpp"
#include "equiv/redaction.hpp"
#include "wire/sealed_message.hpp"

namespace morvik::json {

// Carries peer messages between typed values, JSON and sealed boxes. On the way out,
// seal_peer_message redacts a copy of the message and passes it to seal_message; on the way in,
// open_peer_message opens and reads without redacting. The PeerResult codec maps a reply's outcome
// to an object with exactly one key, "Ok" or "Err".
Decoded<wire::PeerResult> Codec<wire::PeerResult>::decode(const Value& v, Context c) {
    static constexpr std::array<std::string_view, 2> names{"Ok", "Err"};
    // A bare string names a variant without its payload, so even "Ok" is an error here; only the
    // message differs from that for an unknown name.
    if (v.kind == Kind::String) {
        if (v.text != "Ok" && v.text != "Err")
            return std::unexpected(unknown_variant(v.text, names, c.at(v.end)));
        return std::unexpected(
            DecodeError{"invalid type: unit variant, expected newtype variant", c.at(v.end)});
    }
    if (v.kind != Kind::Object) return std::unexpected(invalid_type(v, "string or map", c));
    // Refuses both {} and {"Ok":1,"Err":"x"}, which also guarantees that front() below has a
    // member.
    if (v.members.size() != 1) return std::unexpected(invalid_value(v, "map with a single key", c));
    const Member& only = v.members.front();
    if (only.key == "Ok") return wire::FreeValue{only.value};
    if (only.key != "Err") return std::unexpected(unknown_variant(only.key, names, c.at(only.key_end)));
    auto error = decode_value<std::string>(only.value, c);
    if (!error) return std::unexpected(std::move(error.error()));
    return wire::PeerResult{std::unexpect, std::move(*error)};
}

Value Codec<wire::PeerResult>::encode(const wire::PeerResult& result) {
    Value out = Value::object();
    if (result)
        out.add("Ok", json::encode(*result));
    else
        out.add("Err", Value::from_string(result.error()));
    return out;
}

}  // namespace morvik::json

namespace morvik::wire {
namespace {

// The redaction works on nlohmann values; one pass there keeps a single rule for every text.
void redact_value(FreeValue& value) {
    // ordered_json keeps object keys in insertion order, where plain nlohmann::json would sort
    // them.
    nlohmann::ordered_json held = json::to_nlohmann(value.value);
    equiv::redact_json_strings(held);
    value.value = json::from_nlohmann(held);
}

// std::visit needs an overload for each alternative, so a new kind of Peer does not compile until
// its redaction is decided here.
struct Redact {
    void operator()(PeerCall&) const {}
    void operator()(PeerReply& reply) const {
        if (reply.result)
            redact_value(*reply.result);
        else
            reply.result = std::unexpected(equiv::redact_key_path(reply.result.error()));
    }
    void operator()(PeerEvent& event) const {
        if (event.kind == "job") redact_value(event.data);
    }
};

}  // namespace

// Writes the message as given; redaction is a separate step.
std::string write_peer_message(const Peer& message) {
    return json::write_json(message, json::Layout::Compact);
}

// Takes the message by value, so the caller's own copy keeps its key paths.
Peer redact_peer_message(Peer message) {
    std::visit(Redact{}, message);
    return message;
}

Result<Sealed> seal_peer_message(const BoxSecret& own, std::string_view recipient_key, const Peer& message) {
    return seal_message(own, recipient_key, redact_peer_message(message));
}

Result<Peer> open_peer_message(const BoxSecret& own, std::string_view sender_key, const Sealed& sealed) {
    return open_message<Peer>(own, sender_key, sealed);
}

}  // namespace morvik::wire
