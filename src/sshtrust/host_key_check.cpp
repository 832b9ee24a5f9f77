// Deciding on an offered host key: trusted, refused, or a question to the user.
#include "sshtrust/host_key_check.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/clock.hpp"
#include "sshtrust/known_host_status.hpp"

namespace morvik::sshtrust {
namespace {

std::vector<KeyView> key_views(const std::vector<Key>& keys) {
    std::vector<KeyView> views;
    views.reserve(keys.size());
    for (const Key& key : keys) views.push_back(key_view(key));
    return views;
}

// The parts of a question that depend on the key's status, chosen together so that the situation
// shown, the refusal text and the kind of event cannot disagree.
struct Asking {
    TrustSituation situation;
    std::string refusal;
    bool replacing = false;
};

// Known never gets here, because decide_host_key returns for it first; what falls through both
// tests is therefore a new host.
Asking asking_for(const HostKeyStatus& status, const std::string& host, const OfferedKey& offered) {
    if (const auto* changed = std::get_if<Changed>(&status)) {
        return {ChangedSituation{key_view(changed->old), changed->was_replaced},
                fmt::format("the host key for {} has changed since it was last trusted — refusing to connect",
                            host),
                true};
    }
    if (const auto* new_type = std::get_if<NewType>(&status)) {
        return {NewTypeSituation{key_views(new_type->trusted)},
                fmt::format("{} showed a {} key Morvik hasn't trusted yet", host, offered.kind)};
    }
    return {NewHostSituation{}, "host not trusted"};
}

}  // namespace

TrustDecision decide_host_key(const KnownHosts& store, const std::string& host, const OfferedKey& offered,
                              const HostKeyConfirmer& confirmer, std::int64_t now) {
    HostKeyStatus status = known_host_status(store, host, offered);
    // A known key returns before the confirmer is called, so an ordinary connection costs no HTTPS
    // request.
    if (std::holds_alternative<Known>(status))
        return KeyAccepted{Seen{now, host, offered.kind, offered.key, offered.fingerprint}};

    KeyConfirmation confirmation = confirmer(store, host, offered);
    // This points into confirmation, so both uses of its source have to come before confirmation
    // is moved into the question below.
    const auto* confirmed = std::get_if<Confirmed>(&confirmation);
    // Only a new key type is taken on the published list's word: a new host or a changed key
    // is always put to the user, who sees that the list holds it.
    if (confirmed && std::holds_alternative<NewType>(status))
        return KeyAccepted{
            Trusted{now, HowHttps{confirmed->source}, host, offered.kind, offered.key, offered.fingerprint}};

    // A confirmed list is recorded as the reason even when the user still has to say yes; HowYou
    // is left for keys no list vouched for.
    How how = confirmed ? How{HowHttps{confirmed->source}} : How{HowYou{}};
    Asking asking = asking_for(status, host, offered);
    // The event is built before the answer is known and carries now, so a key accepted later is
    // dated from the start of the check. Replacing moves the old keys of that kind to the replaced
    // list, while Trusted leaves the other keys alone.
    HostKeyEvent on_yes =
        asking.replacing
            ? HostKeyEvent{Replacing{now, how, host, offered.kind, offered.key, offered.fingerprint}}
            : HostKeyEvent{Trusted{now, how, host, offered.kind, offered.key, offered.fingerprint}};
    TrustQuestion question{host, offered.kind, fingerprint_text(offered.fingerprint),
                           std::move(asking.situation), std::move(confirmation)};
    return KeyQuestion{std::move(question), std::move(on_yes), std::move(asking.refusal)};
}

void accept_host_key(KnownHosts& store, const KeyAccepted& accepted) {
    // Going through the list form also puts the event on the pending list, which the job later
    // replays; record_host_key_event alone would change only this copy.
    record_host_key_events(store, {accepted.event});
}

Status answer_key_question(KnownHosts& store, const KeyQuestion& question, bool trusted) {
    // Returning before anything is recorded keeps a refused key out of both the hosts and the
    // pending list.
    if (!trusted) return fail(question.refusal);
    record_host_key_events(store, {question.on_yes});
    return {};
}

Status check_host_key(KnownHosts& store, const std::string& host, const OfferedKey& offered,
                      const HostKeyConfirmer& confirmer, const JobQuestionAsker& asker) {
    // A clock set before 1970 gives a negative time, which is raised to 0.
    TrustDecision decision =
        decide_host_key(store, host, offered, confirmer, std::max<std::int64_t>(0, now_unix_seconds()));
    if (const auto* accepted = std::get_if<KeyAccepted>(&decision)) {
        accept_host_key(store, *accepted);
        return {};
    }
    const auto& question = std::get<KeyQuestion>(decision);
    // The asker runs only on this path, after the confirmer, so the question already carries the
    // outcome of the HTTPS check.
    return answer_key_question(store, question, asker(question.question));
}

}  // namespace morvik::sshtrust
