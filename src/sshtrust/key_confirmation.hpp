// Confirming an offered host key against the keys its host publishes over HTTPS, before the
// user is asked about it.
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "core/json_record.hpp"
#include "sshtrust/host_key.hpp"
#include "sshtrust/known_hosts.hpp"

namespace morvik::sshtrust {

struct Confirmed {  // the list read from source holds the offered key
    std::string source;
    friend bool operator==(const Confirmed&, const Confirmed&) = default;
};
struct NotListed {  // the list read from source does not hold it
    std::string source;
    friend bool operator==(const NotListed&, const NotListed&) = default;
};
struct Unavailable {  // fetching or reading the list failed
    std::string source;
    std::string why;
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
};
struct NoList {  // the switch is on, but the host has no address
    friend bool operator==(const NoList&, const NoList&) = default;
};
struct ConfirmationOff {  // the store's confirm_over_https switch is off
    friend bool operator==(const ConfirmationOff&, const ConfirmationOff&) = default;
};
using KeyConfirmation = std::variant<Confirmed, NotListed, Unavailable, NoList, ConfirmationOff>;

// What the trust check calls to confirm a key; the program's one behaviour is
// confirm_key_over_https, and tests hand in others.
using HostKeyConfirmer =
    std::function<KeyConfirmation(const KnownHosts&, const std::string&, const OfferedKey&)>;

// Blocking (one HTTPS request when the switch is on and the host has an address); never fails:
// a failed fetch is Unavailable. The offered key is listed when an entry has the same type and
// the same key text, byte for byte.
KeyConfirmation confirm_key_over_https(const KnownHosts& store, const std::string& host,
                                       const OfferedKey& offered);

constexpr auto json_shape(json::Tag<Confirmed>) {
    return json::record<Confirmed>("Confirmed", json::field("source", &Confirmed::source));
}
constexpr auto json_shape(json::Tag<NotListed>) {
    return json::record<NotListed>("NotListed", json::field("source", &NotListed::source));
}
constexpr auto json_shape(json::Tag<Unavailable>) {
    return json::record<Unavailable>("Unavailable", json::field("source", &Unavailable::source),
                                     json::field("why", &Unavailable::why));
}
constexpr auto json_shape(json::Tag<NoList>) {
    return json::record<NoList>("NoList");
}
constexpr auto json_shape(json::Tag<ConfirmationOff>) {
    return json::record<ConfirmationOff>("Off");
}
constexpr auto json_shape(json::Tag<KeyConfirmation>) {
    return json::tagged<KeyConfirmation>("KeyConfirmation", "state",
                                         {"confirmed", "not_listed", "unavailable", "no_list", "off"});
}

}  // namespace morvik::sshtrust
