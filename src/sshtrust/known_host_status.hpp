// Where an offered host key stands against the store: known, a changed key, a new key type for
// a known host, or a new host.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "sshtrust/host_key.hpp"
#include "sshtrust/known_hosts.hpp"

namespace morvik::sshtrust {

struct Known {
    friend bool operator==(const Known&, const Known&) = default;
};
struct Changed {
    Key old;            // the trusted key set against the offered one
    bool was_replaced;  // the offered key is one the host used before and that was replaced
    friend bool operator==(const Changed&, const Changed&) = default;
};
struct NewType {
    std::vector<Key> trusted;  // all the host's keys, none of the offered kind
    friend bool operator==(const NewType&, const NewType&) = default;
};
struct NewHost {
    friend bool operator==(const NewHost&, const NewHost&) = default;
};
using HostKeyStatus = std::variant<Known, Changed, NewType, NewHost>;

// Compares byte for byte on the stored texts; never fails.
HostKeyStatus known_host_status(const KnownHosts& store, const std::string& host, const OfferedKey& offered);

}  // namespace morvik::sshtrust
