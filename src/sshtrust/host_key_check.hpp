// The host-key trust check every SSH connection goes through. It works on a job's working copy
// of the store and records each decision there as a host-key event; the job replays them onto
// the shared store at its end.
//
// In two halves, so that a certificate callback can ask its question its own way:
// decide_host_key says whether the key is accepted (Seen, or Trusted because the published
// list confirms a new key type) or needs the user's answer; answer_key_question applies the
// answer. check_host_key does both with a JobQuestionAsker.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "sshtrust/host_key.hpp"
#include "sshtrust/key_confirmation.hpp"
#include "sshtrust/known_hosts.hpp"
#include "sshtrust/known_hosts_view.hpp"

namespace morvik::sshtrust {

struct NewHostSituation {  // no key of the host is trusted
    friend bool operator==(const NewHostSituation&, const NewHostSituation&) = default;
};
struct NewTypeSituation {  // the host's trusted keys, none of the offered kind
    std::vector<KeyView> trusted;
    friend bool operator==(const NewTypeSituation&, const NewTypeSituation&) = default;
};
struct ChangedSituation {
    KeyView old;        // the trusted key set against the offered one
    bool was_replaced;  // the offered key was trusted before and replaced since
    friend bool operator==(const ChangedSituation&, const ChangedSituation&) = default;
};
using TrustSituation = std::variant<NewHostSituation, NewTypeSituation, ChangedSituation>;

// The content of a trust_host question. In the question's JSON form the situation's tag and
// members sit in the question itself, between fingerprint and confirmation.
struct TrustQuestion {
    std::string host;
    std::string key_type;     // the offered kind
    std::string fingerprint;  // the offered key's fingerprint text
    TrustSituation situation;
    KeyConfirmation confirmation;
    friend bool operator==(const TrustQuestion&, const TrustQuestion&) = default;
};

// Puts the question to the job's user; true for a yes. A cancelled, unanswered or timed-out
// question is a no.
using JobQuestionAsker = std::function<bool(const TrustQuestion&)>;

// The key is accepted without a question; the event still has to be recorded.
struct KeyAccepted {
    HostKeyEvent event;  // Seen, or Trusted by the published list
};

// The user decides.
struct KeyQuestion {
    TrustQuestion question;
    HostKeyEvent on_yes;  // Trusted, or Replacing for a changed key
    std::string refusal;  // the error for a no
};

using TrustDecision = std::variant<KeyAccepted, KeyQuestion>;

// Reads the store only; calls the confirmer (one HTTPS request) for every key not trusted yet.
// now: Unix seconds, 0 before 1970.
TrustDecision decide_host_key(const KnownHosts& store, const std::string& host, const OfferedKey& offered,
                              const HostKeyConfirmer& confirmer, std::int64_t now);

// Records the accepted key's event (applied, then appended to the pending list).
void accept_host_key(KnownHosts& store, const KeyAccepted& accepted);

// A yes records the question's event; a no leaves the store unchanged and answers the refusal:
// "host not trusted", "{host} showed a {kind} key Morvik hasn't trusted yet", or "the host key
// for {host} has changed since it was last trusted — refusing to connect".
Status answer_key_question(KnownHosts& store, const KeyQuestion& question, bool trusted);

// The whole check at the current time. On success exactly one event has been applied and
// appended to the pending list; on failure (the refusal text) the store is unchanged.
Status check_host_key(KnownHosts& store, const std::string& host, const OfferedKey& offered,
                      const HostKeyConfirmer& confirmer, const JobQuestionAsker& asker);

constexpr auto json_shape(json::Tag<NewHostSituation>) {
    return json::record<NewHostSituation>("NewHost");
}
constexpr auto json_shape(json::Tag<NewTypeSituation>) {
    return json::record<NewTypeSituation>("NewType", json::field("trusted", &NewTypeSituation::trusted));
}
constexpr auto json_shape(json::Tag<ChangedSituation>) {
    return json::record<ChangedSituation>("Changed", json::field("old", &ChangedSituation::old),
                                          json::field("was_replaced", &ChangedSituation::was_replaced));
}
constexpr auto json_shape(json::Tag<TrustSituation>) {
    return json::tagged<TrustSituation>("TrustSituation", "situation", {"new_host", "new_type", "changed"});
}

}  // namespace morvik::sshtrust
