// What a machine and the fleet server say to each other inside sealed payloads: ToServer
// requests, FromServer answers and notices, and MachineInfo, one machine as the server lists it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "wire/grend_cert.hpp"
#include "wire/sealed.hpp"

namespace morvik::wire {

// Defines the records exchanged with the fleet server and, beside each, the json_shape that maps
// its members to JSON keys. Requests gather in the ToServer variant and answers in FromServer; in
// both, a "type" key tells which alternative an object is. A request goes from its struct through
// the variant to compact JSON and a Sealed, and an answer takes the opposite way. A new kind needs
// its struct, its shape, a place in the variant and a name at the same place in the variant's
// list.
struct MachineInfo {
    std::string name;
    std::string box_key;  // key text of the machine's X25519 box key
    bool online = false;
    std::optional<std::int64_t> last_seen;  // in the server's own count of time
    std::optional<std::string> version;
    bool revoked = false;
    friend bool operator==(const MachineInfo&, const MachineInfo&) = default;
};

// The Tag argument carries no data: its type alone selects the overload, so each record here has a
// json_shape of its own beside it in this namespace.
constexpr auto json_shape(json::Tag<MachineInfo>) {
    using json::field;
    // Only "revoked" is marked or_default, so a listing without that key reads as false, the
    // member's initial value. The two optional members are declared like the rest and get their
    // leeway from their type.
    return json::record<MachineInfo>(
        "MachineInfo", field("name", &MachineInfo::name), field("box_key", &MachineInfo::box_key),
        field("online", &MachineInfo::online), field("last_seen", &MachineInfo::last_seen),
        field("version", &MachineInfo::version), field("revoked", &MachineInfo::revoked).or_default());
}

// ---- ToServer: written by this program, never read ----------------------------------------

struct JoinRequest {
    std::string challenge;
    std::string name;
    std::string password;  // typed for this one request; never stored, logged or shown
    std::string code;
    std::string version;
};
struct HelloRequest {
    std::string challenge;
    std::string name;
    std::string version;
};
struct GetFleetRequest {};
// Like JoinRequest, this carries the password, so the text write_server_request gives for either
// kind holds it in readable form. Only the sealed form hides it.
struct TakeCommandRequest {
    std::string password;
    std::string code;
};
struct RenewRequest {};
struct DropCommandRequest {};
struct RevokeRequest {
    std::optional<std::string> machine;  // written as null when absent
};

using ToServer = std::variant<JoinRequest, HelloRequest, GetFleetRequest, TakeCommandRequest, RenewRequest,
                              DropCommandRequest, RevokeRequest>;

// The keys are spelled out here apart from the member names, so renaming a member leaves the JSON
// as it was, while changing a quoted key changes what the server receives.
constexpr auto json_shape(json::Tag<JoinRequest>) {
    using json::field;
    return json::record<JoinRequest>(
        "Join", field("challenge", &JoinRequest::challenge), field("name", &JoinRequest::name),
        field("password", &JoinRequest::password), field("code", &JoinRequest::code),
        field("version", &JoinRequest::version));
}
constexpr auto json_shape(json::Tag<HelloRequest>) {
    using json::field;
    return json::record<HelloRequest>("Hello", field("challenge", &HelloRequest::challenge),
                                      field("name", &HelloRequest::name),
                                      field("version", &HelloRequest::version));
}
// A record without fields: the request says everything by its kind, and is written as
// {"type":"get_fleet"}.
constexpr auto json_shape(json::Tag<GetFleetRequest>) {
    return json::record<GetFleetRequest>("GetFleet");
}
constexpr auto json_shape(json::Tag<TakeCommandRequest>) {
    using json::field;
    return json::record<TakeCommandRequest>("TakeCommand", field("password", &TakeCommandRequest::password),
                                            field("code", &TakeCommandRequest::code));
}
constexpr auto json_shape(json::Tag<RenewRequest>) {
    return json::record<RenewRequest>("Renew");
}
constexpr auto json_shape(json::Tag<DropCommandRequest>) {
    return json::record<DropCommandRequest>("DropCommand");
}
constexpr auto json_shape(json::Tag<RevokeRequest>) {
    return json::record<RevokeRequest>("Revoke", json::field("machine", &RevokeRequest::machine));
}
// The names stand in the order of ToServer's alternatives: "join" is first like JoinRequest,
// "take_command" fourth like TakeCommandRequest. Reordering one list without the other would send
// a request under another kind's name.
constexpr auto json_shape(json::Tag<ToServer>) {
    return json::tagged<ToServer>(
        "ToServer", "type",
        {"join", "hello", "get_fleet", "take_command", "renew", "drop_command", "revoke"});
}

// ---- FromServer: read by this program, never written --------------------------------------

struct WelcomeMessage {
    // A plain text here, while the "machine" of PresenceMessage is a whole MachineInfo object
    // under the same key.
    std::string machine;
    std::string join_string;
    std::vector<MachineInfo> fleet;
    // std::variant compares with == only if its alternatives do, so each answer kind defines it,
    // down to GrendCert inside CommandMessage.
    friend bool operator==(const WelcomeMessage&, const WelcomeMessage&) = default;
};
struct RefusedMessage {
    std::string reason;
    friend bool operator==(const RefusedMessage&, const RefusedMessage&) = default;
};
struct FleetMessage {
    std::vector<MachineInfo> machines;
    friend bool operator==(const FleetMessage&, const FleetMessage&) = default;
};
struct CommandMessage {
    GrendCert cert;
    friend bool operator==(const CommandMessage&, const CommandMessage&) = default;
};
struct PresenceMessage {
    MachineInfo machine;
    friend bool operator==(const PresenceMessage&, const PresenceMessage&) = default;
};
struct RevokedMessage {
    // With no members to differ in, two of these are always equal.
    friend bool operator==(const RevokedMessage&, const RevokedMessage&) = default;
};
// Arrives as an ordinary value of FromServer, so a caller has to look at the kind held as well as
// at whether opening the payload succeeded.
struct ErrorMessage {
    std::string message;
    friend bool operator==(const ErrorMessage&, const ErrorMessage&) = default;
};

using FromServer = std::variant<WelcomeMessage, RefusedMessage, FleetMessage, CommandMessage, PresenceMessage,
                                RevokedMessage, ErrorMessage>;

constexpr auto json_shape(json::Tag<WelcomeMessage>) {
    using json::field;
    return json::record<WelcomeMessage>("Welcome", field("machine", &WelcomeMessage::machine),
                                        field("join_string", &WelcomeMessage::join_string),
                                        field("fleet", &WelcomeMessage::fleet));
}
constexpr auto json_shape(json::Tag<RefusedMessage>) {
    return json::record<RefusedMessage>("Refused", json::field("reason", &RefusedMessage::reason));
}
// The same list of MachineInfo that WelcomeMessage carries under "fleet" is keyed "machines" here.
constexpr auto json_shape(json::Tag<FleetMessage>) {
    return json::record<FleetMessage>("Fleet", json::field("machines", &FleetMessage::machines));
}
constexpr auto json_shape(json::Tag<CommandMessage>) {
    return json::record<CommandMessage>("Command", json::field("cert", &CommandMessage::cert));
}
constexpr auto json_shape(json::Tag<PresenceMessage>) {
    return json::record<PresenceMessage>("Presence", json::field("machine", &PresenceMessage::machine));
}
constexpr auto json_shape(json::Tag<RevokedMessage>) {
    return json::record<RevokedMessage>("Revoked");
}
constexpr auto json_shape(json::Tag<ErrorMessage>) {
    return json::record<ErrorMessage>("Error", json::field("message", &ErrorMessage::message));
}
// Matched to FromServer by position as in ToServer's shape: "presence" is fifth, like
// PresenceMessage. These lower-case names are what the "type" key holds, not the capitalised
// record names.
constexpr auto json_shape(json::Tag<FromServer>) {
    return json::tagged<FromServer>(
        "FromServer", "type", {"welcome", "refused", "fleet", "command", "presence", "revoked", "error"});
}

// The request as compact JSON, "type" first; "revoke" always carries "machine".
std::string write_server_request(const ToServer& request);

// Writes the request and seals it for the server's box key (errors of seal_for).
Result<Sealed> seal_server_request(const BoxSecret& own, std::string_view server_box,
                                   const ToServer& request);

// Opens a from_server payload and reads it: errors of open_sealed, or "unexpected message: {the
// JSON reader's fault}".
Result<FromServer> open_server_message(const BoxSecret& own, std::string_view server_box,
                                       const Sealed& sealed);

}  // namespace morvik::wire
