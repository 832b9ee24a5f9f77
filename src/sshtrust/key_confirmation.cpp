// Confirming an offered key over HTTPS.
#include "sshtrust/key_confirmation.hpp"

#include <algorithm>

#include "sshtrust/fetch_published_keys.hpp"
#include "sshtrust/published_keys_url.hpp"

namespace morvik::sshtrust {

KeyConfirmation confirm_key_over_https(const KnownHosts& store, const std::string& host,
                                       const OfferedKey& offered) {
    // Tested first, so with the switch off no address is looked up and nothing is sent.
    if (!store.confirm_over_https) return ConfirmationOff{};
    auto address = published_keys_url(store, host);
    if (!address) return NoList{};
    auto listed = fetch_published_keys(*address, host);
    // Kept apart from NotListed: a list that could not be read says nothing about the key.
    if (!listed) return Unavailable{*address, listed.error()};
    // An empty list matches nothing and so ends as NotListed. The key texts agree only if both use
    // the same Base64 form, padding included.
    bool holds = std::any_of(listed->begin(), listed->end(), [&](const PublishedKeyEntry& e) {
        return e.kind == offered.kind && e.key == offered.key;
    });
    if (holds) return Confirmed{*address};
    return NotListed{*address};
}

}  // namespace morvik::sshtrust
