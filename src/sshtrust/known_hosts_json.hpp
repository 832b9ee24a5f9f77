// The JSON forms of the store's records, as known_hosts.json and the known-hosts view write them.
#pragma once

#include "core/json_record.hpp"
#include "sshtrust/known_hosts.hpp"

namespace morvik::sshtrust {

// Maps the store's records to JSON through json_shape overloads, which the JSON layer selects by
// tag type. Host nests Key and Replaced, and Key nests How, so decoding or encoding one Host runs
// through all of them. The member names are the stored format: renaming one makes existing files
// read differently.
constexpr auto json_shape(json::Tag<HowYou>) {
    return json::record<HowYou>("How::You");
}
constexpr auto json_shape(json::Tag<HowHttps>) {
    return json::record<HowHttps>("variant How::Https", json::field("source", &HowHttps::source));
}
constexpr auto json_shape(json::Tag<HowEarlier>) {
    return json::record<HowEarlier>("How::Earlier");
}
// The member "by" tells the alternatives apart; for "https" the member "source" stands beside it.
constexpr auto json_shape(json::Tag<How>) {
    return json::tagged<How>("How", "by", {"you", "https", "earlier"});
}

constexpr auto json_shape(json::Tag<Key>) {
    using json::field;
    // Absent key text and last sighting are left out, while kind has no such rule and keeps its
    // place.
    return json::record<Key>("Key", field("kind", &Key::kind), field("key", &Key::key).omit_when_none(),
                             field("fingerprint", &Key::fingerprint), field("trusted_at", &Key::trusted_at),
                             field("how", &Key::how), field("last_seen", &Key::last_seen).omit_when_none());
}

constexpr auto json_shape(json::Tag<Replaced>) {
    using json::field;
    return json::record<Replaced>("Replaced", field("kind", &Replaced::kind),
                                  field("fingerprint", &Replaced::fingerprint),
                                  field("replaced_at", &Replaced::replaced_at), field("by", &Replaced::by));
}

constexpr auto json_shape(json::Tag<Host>) {
    using json::field;
    // For replaced, the two rules belong together: an empty list is not written, so reading must
    // accept its absence.
    return json::record<Host>("Host", field("keys", &Host::keys).or_default(),
                              field("replaced", &Host::replaced).or_default().omit_when_empty(),
                              field("published", &Host::published).omit_when_none());
}

}  // namespace morvik::sshtrust
