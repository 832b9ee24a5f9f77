/*
 * Runs check_host_key against stores built in memory, with closures standing in for the network
 * lookup and the person who answers. Each test offers a key and then looks at the result, the
 * question that reached the asker, and the events left in the store's pending list. A key already
 * trusted for the host ends the check early; otherwise the confirmer runs first and its answer
 * becomes part of the question. The last test covers the JSON form of the situation and
 * confirmation types.
 */
#include "sshtrust/host_key_check.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "core/clock.hpp"

namespace morvik::sshtrust {
namespace {

const std::string ed_fp(64, 'e');
// The letter n is not a hex digit, so fingerprint_text returns this value unchanged, whereas ed_fp
// is 64 valid hex digits and comes out in the SHA256: form.
const std::string new_fp(64, 'n');

OfferedKey offered(std::string kind, std::string fingerprint) {
    // Items in braces are evaluated left to right, so substr reads the fingerprint before the last
    // item moves it away. For new_fp the key text becomes "blob-nnnn", which the expected events
    // spell out.
    return OfferedKey{std::move(kind), "blob-" + fingerprint.substr(0, 4), std::move(fingerprint)};
}

Key trusted(std::string kind, std::string fingerprint) {
    // The 10 is trusted_at and the 20 is last_seen; the expected KeyView values further down
    // repeat both. The key text follows the same rule as in offered.
    return Key{kind, "blob-" + fingerprint.substr(0, 4), fingerprint, 10, HowYou{}, 20};
}

KnownHosts store_with(std::vector<Key> keys, std::vector<Replaced> replaced = {}) {
    KnownHosts store;
    store.hosts["h"] = Host{std::move(keys), std::move(replaced), std::nullopt};
    return store;
}

// A confirmer that answers one confirmation and counts its calls.
struct FakeConfirmer {
    // Inside the initialiser's parentheses, answer means the parameter, which is moved into the
    // member of the same name.
    explicit FakeConfirmer(KeyConfirmation answer = NoList{}) : answer(std::move(answer)) {}
    KeyConfirmation answer;
    int calls = 0;
    HostKeyConfirmer confirmer() {
        // The closure holds a pointer to this object, so the fake has to outlive the check, and
        // calls can be read from the fake afterwards.
        return [this](const KnownHosts&, const std::string&, const OfferedKey&) {
            ++calls;
            return answer;
        };
    }
};

// An asker that answers yes or no and keeps the question.
struct FakeAsker {
    explicit FakeAsker(bool yes = false) : yes(yes) {}
    bool yes;
    // Stays empty until the asker runs, which lets a test tell "no question" from any question.
    std::optional<TrustQuestion> asked;
    JobQuestionAsker asker() {
        return [this](const TrustQuestion& q) {
            asked = q;
            return yes;
        };
    }
};

// Member order matters: in_use is built from clock, so clock must come first, and destruction in
// reverse order ends the override before the clock goes away. A test keeps one of these alive
// while it checks exact timestamps.
struct FixedClock {
    ManualClock clock{TimePoint{std::chrono::seconds(1'700'000'000)}};
    ClockOverride in_use{clock};
};

TEST(CheckHostKey, ATrustedKeyIsSeenWithoutRequestOrQuestion) {
    FixedClock now;
    KnownHosts store = store_with({trusted("ssh-ed25519", ed_fp)});
    FakeConfirmer confirmer;
    FakeAsker asker;
    ASSERT_TRUE(
        check_host_key(store, "h", offered("ssh-ed25519", ed_fp), confirmer.confirmer(), asker.asker()));
    EXPECT_EQ(confirmer.calls, 0);
    EXPECT_FALSE(asker.asked);
    EXPECT_EQ(store.pending,
              (std::vector<HostKeyEvent>{Seen{1'700'000'000, "h", "ssh-ed25519", "blob-eeee", ed_fp}}));
    // The stored key started with last_seen 20, so the event was applied to the host as well as
    // queued in pending.
    EXPECT_EQ(store.hosts["h"].keys[0].last_seen, 1'700'000'000);
}

TEST(CheckHostKey, ANewTypeThePublishedListHoldsIsTrustedWithoutAQuestion) {
    FixedClock now;
    // The host already has an RSA key, so the Ed25519 key is a new type and not a new host. That
    // difference decides the outcome: the table in the next test shows a new host being asked
    // about even when the list confirms its key.
    KnownHosts store = store_with({trusted("ssh-rsa", std::string(64, 'r'))});
    FakeConfirmer confirmer{Confirmed{"https://h/keys"}};
    FakeAsker asker;
    ASSERT_TRUE(
        check_host_key(store, "h", offered("ssh-ed25519", new_fp), confirmer.confirmer(), asker.asker()));
    EXPECT_FALSE(asker.asked);
    EXPECT_EQ(store.pending, (std::vector<HostKeyEvent>{Trusted{1'700'000'000, HowHttps{"https://h/keys"},
                                                                "h", "ssh-ed25519", "blob-nnnn", new_fp}}));
}

TEST(CheckHostKey, AsksAboutEverythingElseAndRecordsTheYes) {
    FixedClock now;
    Key ed = trusted("ssh-ed25519", ed_fp);
    Key rsa = trusted("ssh-rsa", std::string(64, 'r'));
    // Situations carry the fingerprint in its display form, so the expected views go through
    // fingerprint_text too. The times 10 and 20 come from trusted().
    KeyView ed_view{"ssh-ed25519", fingerprint_text(ed_fp), 10, HowYou{}, 20};
    KeyView rsa_view{"ssh-rsa", fingerprint_text(rsa.fingerprint), 10, HowYou{}, 20};
    // Two things vary independently. The situation decides the event: new hosts and new types give
    // Trusted, changed keys give Replacing. The confirmation decides how it is recorded: Confirmed
    // gives HowHttps with its source, even though the user was asked as well, and the other
    // answers give HowYou. In the last row the offered fingerprint is in the host's replaced list,
    // which turns the flag in ChangedSituation to true.
    const struct {
        std::string name;
        KnownHosts store;
        OfferedKey key;
        KeyConfirmation confirmation;
        TrustSituation situation;
        HostKeyEvent on_yes;
    } cases[] = {
        {"new host, switch off", KnownHosts{}, offered("ssh-ed25519", new_fp), ConfirmationOff{},
         NewHostSituation{}, Trusted{1'700'000'000, HowYou{}, "h", "ssh-ed25519", "blob-nnnn", new_fp}},
        {"new host the list holds", KnownHosts{}, offered("ssh-ed25519", new_fp), Confirmed{"https://h/keys"},
         NewHostSituation{},
         Trusted{1'700'000'000, HowHttps{"https://h/keys"}, "h", "ssh-ed25519", "blob-nnnn", new_fp}},
        {"new type not listed", store_with({rsa, ed}), offered("ecdsa-sha2-nistp256", new_fp),
         NotListed{"https://h/keys"}, NewTypeSituation{{rsa_view, ed_view}},
         Trusted{1'700'000'000, HowYou{}, "h", "ecdsa-sha2-nistp256", "blob-nnnn", new_fp}},
        {"changed key the list holds", store_with({rsa, ed}), offered("ssh-ed25519", new_fp),
         Confirmed{"https://h/keys"}, ChangedSituation{ed_view, false},
         Replacing{1'700'000'000, HowHttps{"https://h/keys"}, "h", "ssh-ed25519", "blob-nnnn", new_fp}},
        {"a key used before", store_with({ed}, {Replaced{"ssh-ed25519", new_fp, 5, ed_fp}}),
         offered("ssh-ed25519", new_fp), Unavailable{"https://h/keys", "timed out"},
         ChangedSituation{ed_view, true},
         Replacing{1'700'000'000, HowYou{}, "h", "ssh-ed25519", "blob-nnnn", new_fp}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The check writes to the store it is given, and the table row is const, so each row works
        // on a copy.
        KnownHosts store = c.store;
        FakeConfirmer confirmer{c.confirmation};
        FakeAsker asker{true};
        ASSERT_TRUE(check_host_key(store, "h", c.key, confirmer.confirmer(), asker.asker()));
        ASSERT_TRUE(asker.asked);
        EXPECT_EQ(*asker.asked, (TrustQuestion{"h", c.key.kind, fingerprint_text(c.key.fingerprint),
                                               c.situation, c.confirmation}));
        EXPECT_EQ(store.pending, std::vector<HostKeyEvent>{c.on_yes});
        EXPECT_EQ(confirmer.calls, 1);
    }
}

TEST(CheckHostKey, ANoIsTheRefusalAndChangesNothing) {
    const struct {
        std::string name;
        KnownHosts store;
        OfferedKey key;
        std::string refusal;
    } cases[] = {
        {"new host", KnownHosts{}, offered("ssh-ed25519", new_fp), "host not trusted"},
        {"new type", store_with({trusted("ssh-rsa", std::string(64, 'r'))}), offered("ssh-ed25519", new_fp),
         "h showed a ssh-ed25519 key Morvik hasn't trusted yet"},
        {"changed", store_with({trusted("ssh-ed25519", ed_fp)}), offered("ssh-ed25519", new_fp),
         "the host key for h has changed since it was last trusted — refusing to connect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KnownHosts store = c.store;
        // NotListed is needed for the new type row: with Confirmed that key would be trusted
        // without reaching the asker, and there would be no refusal to look at.
        FakeConfirmer confirmer{NotListed{"https://h/keys"}};
        FakeAsker asker{false};
        auto checked = check_host_key(store, "h", c.key, confirmer.confirmer(), asker.asker());
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error(), c.refusal);
        // c.store is still the untouched original, so this comparison catches any trace a refused
        // key leaves behind.
        EXPECT_EQ(store, c.store);
    }
}

TEST(CheckHostKey, AKeyAcceptedOnceIsKnownForTheNextConnection) {
    KnownHosts store;
    FakeConfirmer confirmer;
    FakeAsker asker{true};
    ASSERT_TRUE(
        check_host_key(store, "h", offered("ssh-ed25519", new_fp), confirmer.confirmer(), asker.asker()));
    // Without this reset the question from the first connection would still be there and the later
    // EXPECT_FALSE would fail.
    asker.asked.reset();
    ASSERT_TRUE(
        check_host_key(store, "h", offered("ssh-ed25519", new_fp), confirmer.confirmer(), asker.asker()));
    EXPECT_FALSE(asker.asked);
    ASSERT_EQ(store.pending.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Trusted>(store.pending[0]));
    EXPECT_TRUE(std::holds_alternative<Seen>(store.pending[1]));
}

TEST(CheckHostKey, TheClockBefore1970CountsAsZero) {
    // One hour before the epoch is -3600 seconds; the stored time is expected to be 0 and not
    // negative.
    ManualClock early{TimePoint{} - std::chrono::hours(1)};
    ClockOverride in_use{early};
    KnownHosts store;
    FakeConfirmer confirmer;
    FakeAsker asker{true};
    ASSERT_TRUE(
        check_host_key(store, "h", offered("ssh-ed25519", new_fp), confirmer.confirmer(), asker.asker()));
    EXPECT_EQ(store.hosts["h"].keys[0].trusted_at, 0);
}

TEST(TrustQuestionJson, WritesTheSituationAndConfirmationTags) {
    // The missing last_seen is written as null here, while the known hosts file leaves the field
    // out.
    KeyView view{"ssh-ed25519", "SHA256:x", 10, HowHttps{"https://h/keys"}, std::nullopt};
    EXPECT_EQ(
        json::write_json(TrustSituation{ChangedSituation{view, true}}, json::Layout::Compact),
        R"({"situation":"changed","old":{"kind":"ssh-ed25519","fingerprint":"SHA256:x","trusted_at":10,)"
        R"("how":{"by":"https","source":"https://h/keys"},"last_seen":null},"was_replaced":true})");
    // The tag is named "situation" for one variant and "state" for the other; an alternative
    // without fields is written as its tag alone.
    EXPECT_EQ(json::write_json(TrustSituation{NewHostSituation{}}, json::Layout::Compact),
              R"({"situation":"new_host"})");
    EXPECT_EQ(json::write_json(KeyConfirmation{Unavailable{"https://h/keys", "why"}}, json::Layout::Compact),
              R"({"state":"unavailable","source":"https://h/keys","why":"why"})");
    EXPECT_EQ(json::write_json(KeyConfirmation{ConfirmationOff{}}, json::Layout::Compact),
              R"({"state":"off"})");
}

}  // namespace
}  // namespace morvik::sshtrust
