/*
 * Checks the known-hosts text made from the store, and when that text is written to disk. The
 * store is built by hand or changed through events, then turned into lines: hosts by name, and
 * within a host by key type. Entries that would make a bad line are left out. The last test writes
 * the text into a temporary data folder, first directly and then as part of saving the store.
 */
#include "sshtrust/ssh_known_hosts_file.hpp"

#include <gtest/gtest.h>

#include "core/base64.hpp"
#include "sshtrust/known_hosts_file.hpp"
#include "support/temp_dir.hpp"

namespace morvik::sshtrust {
namespace {

using test::read_file;
using test::TempDir;

const std::string first_line =
    "# Written by Morvik from its own known_hosts.json, to order key types; never edited by hand.\n";

// A key blob as SSH writes it: the kind as a length-prefixed string, then some key bytes.
std::string blob_text(const std::string& kind, std::uint8_t fill) {
    // The length is four bytes with the high one first, and the last is the only one filled in, so
    // a kind has to stay below 256 characters. `ssh-ed25519` gives 0, 0, 0, 11.
    std::vector<std::uint8_t> blob{0, 0, 0, static_cast<std::uint8_t>(kind.size())};
    blob.insert(blob.end(), kind.begin(), kind.end());
    blob.insert(blob.end(), {0, 0, 0, 4, fill, fill, fill, fill});
    return encode_base64(blob);
}

// The fill byte makes keys distinct and doubles as the number stored with the key. The fingerprint
// is one letter from a to f repeated 64 times, `b` for fill 1, and is not computed from the blob.
Key key(const std::string& kind, std::uint8_t fill) {
    return Key{kind,     blob_text(kind, fill), std::string(64, char('a' + fill % 6)), fill,
               HowYou{}, std::nullopt};
}

TEST(KnownHostsText, AnEmptyStoreGivesTheFirstLineAlone) {
    EXPECT_EQ(known_hosts_text(KnownHosts{}), first_line);
}

TEST(KnownHostsText, OneLinePerKeyRankedForLibgit2) {
    KnownHosts store;
    // Trusted RSA first, then ECDSA, then ed25519: libgit2 1.5.1 asks only for the first line's
    // type, so the lines go ed25519, ECDSA, RSA.
    store.hosts["b.example"] =
        Host{{key("ssh-rsa", 1), key("ecdsa-sha2-nistp256", 2), key("ssh-ed25519", 3)}, {}, {}};
    // The replaced key and the published address must leave no trace in the text.
    store.hosts["a.example"] =
        Host{{key("ssh-ed25519", 4)}, {Replaced{"ssh-ed25519", "x", 1, "y"}}, "https://a/keys"};
    // A key known by its fingerprint alone has nothing to write, so c.example gets no line at all.
    store.hosts["c.example"] =
        Host{{Key{std::nullopt, std::nullopt, "legacy", 0, HowEarlier{}, std::nullopt}}, {}, {}};
    // a.example comes first although it was added second: hosts go by name, not by insertion.
    EXPECT_EQ(known_hosts_text(store), first_line + "a.example ssh-ed25519 " + blob_text("ssh-ed25519", 4) +
                                           "\n" + "b.example ssh-ed25519 " + blob_text("ssh-ed25519", 3) +
                                           "\n" + "b.example ecdsa-sha2-nistp256 " +
                                           blob_text("ecdsa-sha2-nistp256", 2) + "\n" + "b.example ssh-rsa " +
                                           blob_text("ssh-rsa", 1) + "\n");
}

TEST(KnownHostsText, LeavesOutLinesLibssh2CouldNotRead) {
    KnownHosts store;
    // Spaces, commas and a leading `|`, `#` or `!` have a meaning of their own in the file format,
    // and a line break would start another line. The no-break space and the invalid UTF-8 are
    // refused as well. The key is a good one for each name, so the name alone decides.
    const std::string bad_names[] = {"two words",        "tab\there",  "line\nbreak", "comma,list",
                                     "|1|hashed",        "#comment",   "!negated",    "",
                                     "nbsp\xC2\xA0name", "bad\xFFutf8"};
    for (const auto& name : bad_names) store.hosts[name] = Host{{key("ssh-ed25519", 1)}, {}, {}};
    Key unknown_kind = key("ssh-ed25519", 2);
    unknown_kind.kind = "unknown";
    Key not_base64 = key("ssh-ed25519", 3);
    not_base64.key = "!!!";
    Key wrong_blob = key("ssh-ed25519", 4);
    wrong_blob.kind = "ssh-rsa";  // the blob names another kind
    Key bad_padding = key("ssh-ed25519", 5);
    // The blob has 4 + 11 + 8 = 23 bytes, so its base64 is 32 characters ending in one `=`.
    // Without it the text has 31 characters and is not accepted.
    bad_padding.key->pop_back();
    // The good key stands last, which shows that a refused key is skipped and does not end the
    // host's list.
    store.hosts["good.example"] =
        Host{{unknown_kind, not_base64, wrong_blob, bad_padding, key("ssh-ed25519", 6)}, {}, {}};
    EXPECT_EQ(known_hosts_text(store),
              first_line + "good.example ssh-ed25519 " + blob_text("ssh-ed25519", 6) + "\n");
}

TEST(KnownHostsText, FollowsTheStoreThroughEvents) {
    KnownHosts store;
    store.hosts["h"] =
        Host{{Key{std::nullopt, std::nullopt, "legacy", 0, HowEarlier{}, std::nullopt}}, {}, {}};
    EXPECT_EQ(known_hosts_text(store), first_line);
    // The fingerprint matches the legacy entry, so seeing the key supplies the kind and text that
    // were missing, and the host gets its first line.
    record_host_key_event(store, Seen{5, "h", "ssh-ed25519", blob_text("ssh-ed25519", 1), "legacy"});
    EXPECT_EQ(known_hosts_text(store), first_line + "h ssh-ed25519 " + blob_text("ssh-ed25519", 1) + "\n");
    record_host_key_event(
        store, Trusted{6, HowYou{}, "h", "ecdsa-sha2-nistp256", blob_text("ecdsa-sha2-nistp256", 2), "e"});
    // Swaps the ed25519 key and leaves the ECDSA one. The new key is still written first, since
    // the order follows the type and not the time of trust.
    record_host_key_event(store,
                          Replacing{7, HowYou{}, "h", "ssh-ed25519", blob_text("ssh-ed25519", 3), "n"});
    EXPECT_EQ(known_hosts_text(store), first_line + "h ssh-ed25519 " + blob_text("ssh-ed25519", 3) + "\n" +
                                           "h ecdsa-sha2-nistp256 " + blob_text("ecdsa-sha2-nistp256", 2) +
                                           "\n");
}

TEST(WriteSshKnownHosts, WritesOnlyIntoAnExistingSshFolder) {
    TempDir dir;
    KnownHosts store;
    store.hosts["h"] = Host{{key("ssh-ed25519", 1)}, {}, {}};
    // A missing folder counts as success, with nothing written.
    ASSERT_TRUE(write_ssh_known_hosts(dir.path(), store).has_value());
    EXPECT_FALSE(std::filesystem::exists(dir / "git"));  // never created here

    std::filesystem::create_directories(dir / "git" / "home" / ".ssh");
    ASSERT_TRUE(write_ssh_known_hosts(dir.path(), store).has_value());
    EXPECT_EQ(read_file(dir / "git" / "home" / ".ssh" / "known_hosts"), known_hosts_text(store));

    // Through a save: the SSH file of the folder holding known_hosts.json.
    store.hosts.clear();
    // The store was emptied first, so finding the first line alone proves that saving replaced the
    // earlier SSH file and did not merely leave it there.
    ASSERT_TRUE(save_known_hosts(store, dir / "known_hosts.json").has_value());
    EXPECT_EQ(read_file(dir / "git" / "home" / ".ssh" / "known_hosts"), first_line);
}

}  // namespace
}  // namespace morvik::sshtrust
