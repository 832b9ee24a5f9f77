/*
 * Tests the rules that change a KnownHosts store and the judgement made from it.
 * record_host_key_event applies one event to the hosts, and record_host_key_events does the same
 * for a list while also queuing each event in pending. known_host_status then compares an offered
 * key with the host's trusted and replaced keys. The order of keys within a host is part of the
 * result, because a newly trusted key goes last.
 */
#include "sshtrust/known_hosts.hpp"

#include <gtest/gtest.h>

#include "sshtrust/known_host_status.hpp"

namespace morvik::sshtrust {
namespace {

// One time serves as both trusted_at and last_seen, 100 unless given. The key text is derived from
// the fingerprint, and offered does the same, so equal fingerprints have equal texts.
Key key_of(std::string kind, std::string fingerprint, std::int64_t at = 100) {
    return Key{kind, "blob-of-" + fingerprint, fingerprint, at, HowYou{}, at};
}

OfferedKey offered(std::string kind, std::string fingerprint) {
    return OfferedKey{kind, "blob-of-" + fingerprint, fingerprint};
}

KnownHosts store_with(std::string host, std::vector<Key> keys, std::vector<Replaced> replaced = {}) {
    KnownHosts store;
    store.hosts[host] = Host{std::move(keys), std::move(replaced), std::nullopt};
    return store;
}

TEST(RecordHostKeyEvent, TrustedCreatesTheHostAndAppendsTheKey) {
    KnownHosts store;
    // The single time 500 fills both trusted_at and last_seen, since the key was also seen when it
    // was trusted.
    record_host_key_event(
        store, Trusted{500, HowHttps{"https://example.test/keys"}, "h", "ssh-ed25519", "AAAA", "aa"});
    ASSERT_EQ(store.hosts.size(), 1u);
    EXPECT_EQ(store.hosts["h"].keys, (std::vector<Key>{Key{"ssh-ed25519", "AAAA", "aa", 500,
                                                           HowHttps{"https://example.test/keys"}, 500}}));
    EXPECT_TRUE(store.pending.empty());  // record_host_key_event alone never appends
}

TEST(RecordHostKeyEvent, TrustedForAKnownFingerprintMovesItLastWithFreshTimes) {
    KnownHosts store = store_with("h", {key_of("ssh-ed25519", "aa"), key_of("ssh-rsa", "bb")});
    // The keys go from aa, bb to bb, aa: the old entry is taken out and a fresh one appended, so a
    // fingerprint does not appear twice.
    record_host_key_event(store, Trusted{900, HowYou{}, "h", "ssh-ed25519", "blob-of-aa", "aa"});
    const auto& keys = store.hosts["h"].keys;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].fingerprint, "bb");
    EXPECT_EQ(keys[1], (Key{"ssh-ed25519", "blob-of-aa", "aa", 900, HowYou{}, 900}));
}

TEST(RecordHostKeyEvent, ReplacingDisplacesOnlyTheSameKind) {
    KnownHosts store = store_with("h", {key_of("ssh-ed25519", "old"), key_of("ssh-rsa", "rsa")},
                                  {Replaced{"ssh-ed25519", "new", 50, "older"}});
    // The Ed25519 key "old" leaves the list and the RSA key stays, giving rsa, new. The history
    // starts with "new" as a key replaced at 50 and ends with "old" replaced at 700 by "new".
    record_host_key_event(store, Replacing{700, HowYou{}, "h", "ssh-ed25519", "blob-of-new", "new"});
    const Host& host = store.hosts["h"];
    ASSERT_EQ(host.keys.size(), 2u);
    EXPECT_EQ(host.keys[0].fingerprint, "rsa");
    EXPECT_EQ(host.keys[1].fingerprint, "new");
    // The displaced key is recorded; the new key's own old record is gone.
    EXPECT_EQ(host.replaced, (std::vector<Replaced>{Replaced{"ssh-ed25519", "old", 700, "new"}}));
}

TEST(RecordHostKeyEvent, ReplacingNeverDisplacesAKeyWithoutKind) {
    KnownHosts store =
        store_with("h", {Key{std::nullopt, std::nullopt, "legacy", 0, HowEarlier{}, std::nullopt}});
    // The older key might be of any type, so it is not treated as the one being replaced: both
    // keys stay and nothing enters the history.
    record_host_key_event(store, Replacing{700, HowYou{}, "h", "ssh-ed25519", "k", "new"});
    EXPECT_EQ(store.hosts["h"].keys.size(), 2u);
    EXPECT_TRUE(store.hosts["h"].replaced.empty());
}

TEST(RecordHostKeyEvent, SeenFillsTheOlderShapeAndCreatesNothing) {
    KnownHosts store =
        store_with("h", {Key{std::nullopt, std::nullopt, "aa", 0, HowEarlier{}, std::nullopt}});
    // Seeing the key supplies the missing kind and text and sets last_seen to 42. The trust itself
    // is not renewed: trusted_at stays 0 and how stays HowEarlier.
    record_host_key_event(store, Seen{42, "h", "ssh-ed25519", "AAAA", "aa"});
    EXPECT_EQ(store.hosts["h"].keys[0], (Key{"ssh-ed25519", "AAAA", "aa", 0, HowEarlier{}, 42}));

    KnownHosts before = store;
    // An unknown host and an unknown fingerprint are both ignored, so Seen can never add trust.
    record_host_key_event(store, Seen{43, "other", "ssh-ed25519", "AAAA", "aa"});
    record_host_key_event(store, Seen{43, "h", "ssh-ed25519", "BBBB", "bb"});
    EXPECT_EQ(store, before);
}

TEST(RecordHostKeyEvent, SeenKeepsAKnownKindAndText) {
    KnownHosts store = store_with("h", {key_of("ssh-ed25519", "aa")});
    // Matching goes by fingerprint alone, so the differing kind and text are ignored. The time is
    // simply overwritten, even though 42 is earlier than the stored 100.
    record_host_key_event(store, Seen{42, "h", "ssh-rsa", "other", "aa"});
    EXPECT_EQ(store.hosts["h"].keys[0].kind, "ssh-ed25519");
    EXPECT_EQ(store.hosts["h"].keys[0].key, "blob-of-aa");
    EXPECT_EQ(store.hosts["h"].keys[0].last_seen, 42);
}

TEST(RecordHostKeyEvent, ForgetKeyKeepsAHostOnlyWhileItHasAnAddress) {
    // Both hosts lose their only key. The first has no published address and disappears together
    // with its history; the second has one and stays with an empty key list.
    KnownHosts store =
        store_with("h", {key_of("ssh-ed25519", "aa")}, {Replaced{"ssh-ed25519", "zz", 1, "aa"}});
    store.hosts["p"] = Host{{key_of("ssh-ed25519", "aa")}, {}, "https://example.test/keys"};
    record_host_key_event(store, ForgetKey{"h", "aa"});
    record_host_key_event(store, ForgetKey{"p", "aa"});
    record_host_key_event(store, ForgetKey{"missing", "aa"});
    // The test uses contains because operator[] would itself insert the missing host.
    EXPECT_FALSE(store.hosts.contains("h"));  // replaced keys and all
    ASSERT_TRUE(store.hosts.contains("p"));
    EXPECT_TRUE(store.hosts["p"].keys.empty());
}

TEST(RecordHostKeyEvent, ForgetHostSetPublishedAndTheSwitch) {
    KnownHosts store = store_with("h", {key_of("ssh-ed25519", "aa")});
    record_host_key_event(store, ForgetHost{"h"});
    // Forgetting a host that was never stored is harmless.
    record_host_key_event(store, ForgetHost{"never"});
    EXPECT_TRUE(store.hosts.empty());

    // Setting an address creates the host if needed, so an address can be stored before any key is
    // trusted.
    record_host_key_event(store, SetPublished{"https://example.test/keys", "new"});
    EXPECT_EQ(store.hosts["new"].published, "https://example.test/keys");
    record_host_key_event(store, SetPublished{std::nullopt, "new"});
    record_host_key_event(store, SetPublished{std::nullopt, "bare"});
    EXPECT_EQ(store.hosts["new"], Host{});
    EXPECT_EQ(store.hosts["bare"], Host{});

    record_host_key_event(store, SetConfirmOverHttps{false});
    EXPECT_FALSE(store.confirm_over_https);
}

TEST(RecordHostKeyEvents, AppendsEachEventToPending) {
    KnownHosts store;
    // Order counts: Trusted creates the key with last_seen 1, and only then can Seen find it and
    // move the time to 2.
    std::vector<HostKeyEvent> events{Trusted{1, HowYou{}, "h", "ssh-ed25519", "k", "aa"},
                                     Seen{2, "h", "ssh-ed25519", "k", "aa"}};
    record_host_key_events(store, events);
    EXPECT_EQ(store.pending, events);
    EXPECT_EQ(store.hosts["h"].keys[0].last_seen, 2);
}

TEST(KnownHostStatus, AnswersEverySituation) {
    Key ed = key_of("ssh-ed25519", "ed");
    Key rsa = key_of("ssh-rsa", "rsa");
    Key legacy{std::nullopt, std::nullopt, "legacy", 0, HowEarlier{}, std::nullopt};
    // The rows show which rule wins. A matching fingerprint is Known whatever else the host holds.
    // A key of the same kind gives Changed with that key as the old one, here ed and not rsa,
    // which comes first. A fingerprint in the history gives Changed with the flag set even if no
    // key of its kind is left, and then names a remaining key, rsa. Without any keys the host
    // counts as new, history or not.
    const struct {
        std::string name;
        KnownHosts store;
        OfferedKey key;
        HostKeyStatus status;
    } cases[] = {
        {"no entry", KnownHosts{}, offered("ssh-ed25519", "ed"), NewHost{}},
        {"same fingerprint", store_with("h", {rsa, ed}), offered("ssh-ed25519", "ed"), Known{}},
        {"same kind, other key", store_with("h", {rsa, ed}), offered("ssh-ed25519", "x"), Changed{ed, false}},
        {"new kind", store_with("h", {rsa, legacy}), offered("ssh-ed25519", "x"), NewType{{rsa, legacy}}},
        {"entry without keys", store_with("h", {}), offered("ssh-ed25519", "x"), NewHost{}},
        {"replaced, same kind trusted", store_with("h", {rsa, ed}, {Replaced{"ssh-ed25519", "x", 1, "ed"}}),
         offered("ssh-ed25519", "x"), Changed{ed, true}},
        {"replaced, no key of that kind", store_with("h", {rsa}, {Replaced{"ssh-ed25519", "x", 1, "ed"}}),
         offered("ssh-ed25519", "x"), Changed{rsa, true}},
        {"replaced, no keys left", store_with("h", {}, {Replaced{"ssh-ed25519", "x", 1, "ed"}}),
         offered("ssh-ed25519", "x"), NewHost{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(known_host_status(c.store, "h", c.key), c.status);
    }
}

TEST(KnownHostStatus, HostNamesDifferingInCaseAreDifferentHosts) {
    // The key offered is the very one stored, so only the spelling of the host name can make the
    // answer NewHost.
    KnownHosts store = store_with("Example.com", {key_of("ssh-ed25519", "ed")});
    EXPECT_EQ(known_host_status(store, "example.com", offered("ssh-ed25519", "ed")),
              HostKeyStatus{NewHost{}});
}

}  // namespace
}  // namespace morvik::sshtrust
