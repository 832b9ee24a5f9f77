/*
 * Tests the store that jobs share behind a lock. A job takes a working copy, records its events
 * there, and at its end those events are replayed over the shared store and saved; changes from
 * elsewhere go through change_known_hosts. Several tests also poison the lock to see how each
 * function behaves afterwards.
 */
#include "sshtrust/known_hosts_store.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "sshtrust/known_hosts_file.hpp"
#include "support/temp_dir.hpp"

namespace morvik::sshtrust {
namespace {

const std::string fp(64, 'a');

// The exception leaves the inner block while the guard is still held, so the guard is destroyed
// during unwinding and the lock counts as poisoned from then on.
void poison(SharedKnownHosts& shared) {
    try {
        auto held = shared.lock();
        throw std::runtime_error("fault while holding the store");
    } catch (const std::runtime_error&) {
    }
}

KnownHosts one_host() {
    KnownHosts store;
    store.confirm_over_https = false;
    store.hosts["h"] = Host{{Key{"ssh-ed25519", "k", fp, 1, HowYou{}, std::nullopt}}, {}, std::nullopt};
    // This event sits in the shared store so that a test can notice if it is copied or if the list
    // grows.
    store.pending.push_back(ForgetHost{"never kept"});
    return store;
}

TEST(WorkingCopy, CopiesHostsAndSwitchWithNothingPending) {
    auto shared = shared_known_hosts(one_host());
    auto copy = working_copy(shared);
    ASSERT_TRUE(copy.has_value());
    KnownHosts expected = one_host();
    expected.pending.clear();
    EXPECT_EQ(*copy, expected);

    poison(shared);
    EXPECT_EQ(working_copy(shared).error(), "known hosts lock poisoned");
}

TEST(ApplyPendingHostKeys, ReplaysTheJobsEventsOverOtherChangesAndSaves) {
    test::TempDir dir;
    auto shared = shared_known_hosts(one_host());
    KnownHosts copy = *working_copy(shared);
    record_host_key_events(copy, {Seen{50, "h", "ssh-ed25519", "k", fp},
                                  Trusted{60, HowYou{}, "new", "ssh-ed25519", "n", std::string(64, 'b')}});
    // Meanwhile the user changed the shared store; the job's end keeps that change.
    ASSERT_TRUE(change_known_hosts(shared, dir / "known_hosts.json", SetPublished{"https://h/keys", "h"}));

    apply_pending_host_keys(shared, copy, dir / "known_hosts.json");
    KnownHosts saved = *load_known_hosts(dir / "known_hosts.json");
    EXPECT_EQ(saved.hosts.at("h").published, "https://h/keys");
    EXPECT_EQ(saved.hosts.at("h").keys[0].last_seen, 50);
    EXPECT_TRUE(saved.hosts.contains("new"));
    // The one entry is the ForgetHost from one_host.
    EXPECT_EQ((*shared.lock())->pending.size(), 1u);  // nothing appended to the shared store
}

TEST(ApplyPendingHostKeys, DoesNothingOnAPoisonedLock) {
    test::TempDir dir;
    auto shared = shared_known_hosts(KnownHosts{});
    KnownHosts copy;
    // The event gives the copy something to save, so the missing file shows that the lock stopped
    // it.
    record_host_key_events(copy, {SetConfirmOverHttps{false}});
    poison(shared);
    apply_pending_host_keys(shared, copy, dir / "known_hosts.json");
    EXPECT_FALSE(std::filesystem::exists(dir / "known_hosts.json"));
}

TEST(ChangeKnownHosts, KeepsTheChangeInMemoryWhenTheSaveFails) {
    test::TempDir dir;
    auto shared = shared_known_hosts(KnownHosts{});
    // The folder does not exist, so the save fails after the change has been made in memory. The
    // caller gets the error, but the new setting stays in force.
    auto changed =
        change_known_hosts(shared, dir / "missing-folder" / "known_hosts.json", SetConfirmOverHttps{false});
    ASSERT_FALSE(changed.has_value());
    EXPECT_TRUE(changed.error().starts_with("could not create ")) << changed.error();
    EXPECT_FALSE((*shared.lock())->confirm_over_https);

    poison(shared);
    // This path could be written, which leaves the lock as the only reason to fail.
    EXPECT_EQ(change_known_hosts(shared, dir / "known_hosts.json", SetConfirmOverHttps{true}).error(),
              "known hosts lock poisoned");
}

}  // namespace
}  // namespace morvik::sshtrust
