// The notation: a kind's name, then "{ key: value, … }" in field order; texts quoted with the
// debug escapes, optional values as None or Some(…), lists in brackets.
#include "wire/server_message_text.hpp"

#include <fmt/format.h>

#include "core/json_decode_error.hpp"

namespace morvik::wire {
namespace {

// Turns a FromServer into readable text by working down through its parts. std::visit picks the
// Render overload for the kind held, which writes the kind's name and hands each field to the text
// overload for its type; optionals, lists and nested records go through the same overloads.
// Doubled braces in the format strings come out as single ones.
std::string text(const std::string& value) {
    return json::debug_quoted(value);
}

// A string literal passed to text would land here, since a pointer converts to bool ahead of
// std::string; texts must come in as std::string.
std::string text(bool value) {
    return value ? "true" : "false";
}

std::string text(std::int64_t value) {
    return std::to_string(value);
}

// Stands below the scalar overloads because, for a type such as std::int64_t, the template finds
// only functions declared ahead of it. A last_seen of 5 gives Some(5).
template <class T>
std::string text(const std::optional<T>& value) {
    return value ? "Some(" + text(*value) + ")" : "None";
}

std::string text(const MachineInfo& machine) {
    return fmt::format(
        "MachineInfo {{ name: {}, box_key: {}, online: {}, last_seen: {}, version: {}, revoked: {} }}",
        text(machine.name), text(machine.box_key), text(machine.online), text(machine.last_seen),
        text(machine.version), text(machine.revoked));
}

std::string text(const GrendCert& cert) {
    return fmt::format("GrendCert {{ machine: {}, session: {}, expires: {}, signature: {} }}",
                       text(cert.machine), text(cert.session), text(cert.expires), text(cert.signature));
}

std::string text(const std::vector<MachineInfo>& machines) {
    std::string out = "[";
    // The separator goes ahead of each element but the first, so an empty list gives "[]".
    for (std::size_t i = 0; i < machines.size(); ++i) out += (i ? ", " : "") + text(machines[i]);
    return out + "]";
}

struct Render {
    std::string operator()(const WelcomeMessage& m) const {
        return fmt::format("Welcome {{ machine: {}, join_string: {}, fleet: {} }}", text(m.machine),
                           text(m.join_string), text(m.fleet));
    }
    std::string operator()(const RefusedMessage& m) const {
        return fmt::format("Refused {{ reason: {} }}", text(m.reason));
    }
    std::string operator()(const FleetMessage& m) const {
        return fmt::format("Fleet {{ machines: {} }}", text(m.machines));
    }
    std::string operator()(const CommandMessage& m) const {
        return fmt::format("Command {{ cert: {} }}", text(m.cert));
    }
    std::string operator()(const PresenceMessage& m) const {
        return fmt::format("Presence {{ machine: {} }}", text(m.machine));
    }
    std::string operator()(const RevokedMessage&) const { return "Revoked"; }
    std::string operator()(const ErrorMessage& m) const {
        return fmt::format("Error {{ message: {} }}", text(m.message));
    }
};

}  // namespace

std::string render_from_server(const FromServer& message) {
    // A kind added to FromServer needs its own overload in Render, or this call does not compile.
    return std::visit(Render{}, message);
}

std::string unexpected_answer(const FromServer& message) {
    return "unexpected answer: " + render_from_server(message);
}

}  // namespace morvik::wire
