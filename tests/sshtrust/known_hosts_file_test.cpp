/*
 * Covers the JSON file that holds the known hosts: its exact text, what the parser accepts and
 * refuses, and loading and saving on disk. Text and store convert both ways through
 * known_hosts_file_text and parse_known_hosts_file. Saving writes the JSON first and then a second
 * file in ssh's own format under git/home/.ssh beside it, so a failure in the first step leaves
 * the second file alone. Pending events stay in memory and are not part of the file.
 */
#include "sshtrust/known_hosts_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.hpp"

namespace morvik::sshtrust {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

KnownHosts sample_store() {
    KnownHosts store;
    // The switch reads as true when a file lacks it, so false is the value that shows whether it
    // was really written and read.
    store.confirm_over_https = false;
    // The host b.example is added before a.example, yet the file lists a.example first. Its second
    // key has neither kind nor key text, like one carried over from the older file shape.
    store.hosts["b.example"] =
        Host{{Key{"ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIA==", std::string(64, 'a'), 10, HowYou{}, 20},
              Key{std::nullopt, std::nullopt, "SHA256:legacy", 0, HowEarlier{}, std::nullopt}},
             {Replaced{std::nullopt, std::string(64, 'c'), 5, std::string(64, 'a')}},
             "https://b.example/keys"};
    store.hosts["a.example"] =
        Host{{Key{"ssh-rsa", "AAAAB3", std::string(64, 'b'), 7, HowHttps{"https://x/y"}, std::nullopt}},
             {},
             std::nullopt};
    // A host with nothing in it must survive a save; it is written with an empty keys array.
    store.hosts["bare"] = Host{};
    return store;
}

TEST(KnownHostsFile, WritesThePrettyShapeInOrder) {
    // Absent values are not all treated alike. A missing kind is written as null, while a missing
    // key text, last_seen or published address is left out, and so is an empty replaced list. The
    // keys array is always written.
    EXPECT_EQ(known_hosts_file_text(sample_store()),
              R"({
  "version": 2,
  "confirm_over_https": false,
  "hosts": {
    "a.example": {
      "keys": [
        {
          "kind": "ssh-rsa",
          "key": "AAAAB3",
          "fingerprint": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
          "trusted_at": 7,
          "how": {
            "by": "https",
            "source": "https://x/y"
          }
        }
      ]
    },
    "b.example": {
      "keys": [
        {
          "kind": "ssh-ed25519",
          "key": "AAAAC3NzaC1lZDI1NTE5AAAAIA==",
          "fingerprint": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
          "trusted_at": 10,
          "how": {
            "by": "you"
          },
          "last_seen": 20
        },
        {
          "kind": null,
          "fingerprint": "SHA256:legacy",
          "trusted_at": 0,
          "how": {
            "by": "earlier"
          }
        }
      ],
      "replaced": [
        {
          "kind": null,
          "fingerprint": "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
          "replaced_at": 5,
          "by": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        }
      ],
      "published": "https://b.example/keys"
    },
    "bare": {
      "keys": []
    }
  }
})");
}

TEST(KnownHostsFile, RoundTripsWithoutPending) {
    KnownHosts store = sample_store();
    store.pending.push_back(ForgetHost{"bare"});
    auto read = parse_known_hosts_file(known_hosts_file_text(store));
    ASSERT_TRUE(read.has_value()) << read.error();
    // The file does not carry the ForgetHost event, so it has to be dropped here before the two
    // stores can be equal.
    store.pending.clear();
    EXPECT_EQ(*read, store);
}

TEST(KnownHostsFile, ReadsTheOlderShapeAndWritesItBackAsAKey) {
    // In the older shape a host maps straight to a fingerprint string. It becomes one key with no
    // kind or key text, trusted at 0 and marked HowEarlier.
    auto read = parse_known_hosts_file(R"({"version": 1, "hosts": {"old.example": "SHA256:abc"}})");
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_TRUE(read->confirm_over_https);
    EXPECT_EQ(read->hosts.at("old.example"),
              (Host{{Key{std::nullopt, std::nullopt, "SHA256:abc", 0, HowEarlier{}, std::nullopt}},
                    {},
                    std::nullopt}));
    // Writing it back produces the full key object, so an old file changes shape with its next
    // save.
    EXPECT_NE(known_hosts_file_text(*read).find(R"("kind": null,
          "fingerprint": "SHA256:abc",
          "trusted_at": 0,
          "how": {
            "by": "earlier"
          }
        })"),
              std::string::npos);
}

TEST(KnownHostsFile, AcceptsWhatWritingNeverProduces) {
    // Every top-level field may be missing, the version may hold any value, and unknown fields are
    // skipped. A negative trusted_at is accepted, null counts as absent for the optional fields,
    // and whitespace may follow the closing brace.
    const struct {
        std::string text;
        bool confirm;
        std::size_t hosts;
    } cases[] = {
        {"{}", true, 0},
        {R"({"hosts": {}})", true, 0},
        {R"({"version": "anything", "confirm_over_https": false, "extra": [1]})", false, 0},
        {R"({"hosts": {"h": {}, "g": {"keys": [{"fingerprint": "f", "trusted_at": -3, "how": {"by": "you", "x": 1},
             "kind": null, "key": null, "last_seen": null}], "other": true}}})",
         true, 2},
        {R"({"hosts": {"h": "first", "h": {"keys": []}}})", true, 1},
        {"{}\n\t \r\n", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = parse_known_hosts_file(c.text);
        ASSERT_TRUE(read.has_value()) << read.error();
        EXPECT_EQ(read->confirm_over_https, c.confirm);
        EXPECT_EQ(read->hosts.size(), c.hosts);
    }
    auto twice = parse_known_hosts_file(R"({"hosts": {"h": "first", "h": {"keys": []}}})");
    EXPECT_TRUE(twice->hosts.at("h").keys.empty());  // the later value
}

TEST(KnownHostsFile, RefusesWhatIsNotAStore) {
    // Positions count from 1: in "{} x" the x is column 4. The number in the overflow row is one
    // more than the largest signed 64-bit value. A repeated field inside a host is refused,
    // although a repeated host name is accepted and the later one wins.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"{} x", "trailing characters at line 1 column 4"},
        {R"({"hosts": {"h": 5}})",
         "data did not match any variant of untagged enum Stored at line 1 column 18"},
        {R"({"hosts": {"h": {"keys": [{"trusted_at": 1, "how": {"by": "you"}}]}}})",
         "missing field `fingerprint` at line 1 column 65"},
        {R"({"hosts": {"h": {"keys": [{"fingerprint": "f", "trusted_at": 1, "how": {"by": "them"}}]}}})",
         "unknown variant `them`, expected one of `you`, `https`, `earlier` at line 1 column 84"},
        {R"({"hosts": {"h": {"keys": [{"fingerprint": "f", "trusted_at": 1, "how": {"by": "https"}}]}}})",
         "missing field `source`"},
        {R"({"hosts": {"h": {"keys": [{"fingerprint": "f", "trusted_at": 9223372036854775808, "how": {"by": "you"}}]}}})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"hosts": {"h": {"keys": [], "keys": []}}})", "duplicate field `keys`"},
        {R"({"hosts": {"h": {"replaced": [{"fingerprint": "f", "replaced_at": 1}]}}})", "missing field `by`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = parse_known_hosts_file(c.text);
        ASSERT_FALSE(read.has_value());
        // Some rows give only part of the message, without its position, so the text is searched
        // and not compared whole.
        EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
    }
}

TEST(LoadKnownHosts, AMissingFileIsTheEmptyStore) {
    TempDir dir;
    auto store = load_known_hosts(dir / "known_hosts.json");
    ASSERT_TRUE(store.has_value()) << store.error();
    EXPECT_EQ(*store, KnownHosts{});
    EXPECT_FALSE(std::filesystem::exists(dir / "known_hosts.json"));  // nothing written until a change
}

TEST(LoadKnownHosts, NamesTheCorruptFileWithItsPath) {
    TempDir dir;
    // The array is opened but never closed, so parsing runs into the end of the file.
    write_file(dir / "known_hosts.json", "{\n  \"hosts\": [\n");
    auto store = load_known_hosts(dir / "known_hosts.json");
    ASSERT_FALSE(store.has_value());
    EXPECT_TRUE(store.error().starts_with((dir / "known_hosts.json").string() + " is corrupt: "))
        << store.error();
    // A corrupt file is left exactly as it was, so its contents can still be recovered by hand.
    EXPECT_EQ(read_file(dir / "known_hosts.json"), "{\n  \"hosts\": [\n");
}

TEST(LoadKnownHosts, AnUnreadableFileGivesTheSystemsText) {
    TempDir dir;
    std::filesystem::create_directory(dir / "known_hosts.json");  // a folder cannot be read as a file
    auto store = load_known_hosts(dir / "known_hosts.json");
    ASSERT_FALSE(store.has_value());
    // This is the Linux text and number for reading a directory; unlike the corrupt case, the
    // message has no path in front.
    EXPECT_EQ(store.error(), "Is a directory (os error 21)");
}

TEST(SaveKnownHosts, WritesBothFilesAndReadsBack) {
    TempDir dir;
    // The ssh file's folder is created up front, next to the JSON file.
    std::filesystem::create_directories(dir / "git" / "home" / ".ssh");
    KnownHosts store = sample_store();
    ASSERT_TRUE(save_known_hosts(store, dir / "known_hosts.json").has_value());
    EXPECT_EQ(*load_known_hosts(dir / "known_hosts.json"), store);
    // Of the three sample keys one gets a line. The older key has no kind or key text to write,
    // and the text "AAAAB3" of a.example has six characters where padded base64 comes in groups of
    // four.
    EXPECT_EQ(read_file(dir / "git" / "home" / ".ssh" / "known_hosts"),
              "# Written by Morvik from its own known_hosts.json, to order key types; never edited by hand.\n"
              "b.example ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIA==\n");
}

TEST(SaveKnownHosts, AFailedWriteStopsBeforeTheSshFile) {
    TempDir dir;
    // With this folder in place, a missing ssh file can only mean that saving stopped early, not
    // that the folder was absent.
    std::filesystem::create_directories(dir / "git" / "home" / ".ssh");
    std::filesystem::create_directories(dir / "known_hosts.json");  // the rename onto a folder fails
    auto saved = save_known_hosts(sample_store(), dir / "known_hosts.json");
    ASSERT_FALSE(saved.has_value());
    EXPECT_FALSE(std::filesystem::exists(dir / "git" / "home" / ".ssh" / "known_hosts"));
}

}  // namespace
}  // namespace morvik::sshtrust
