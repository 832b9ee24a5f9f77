// Published keys fetched from a loopback HTTPS server with a certificate authority of its own.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/base64.hpp"
#include "sshtrust/check_published_keys.hpp"
#include "sshtrust/fetch_published_keys.hpp"
#include "sshtrust/host_key.hpp"
#include "sshtrust/https_get.hpp"
#include "sshtrust/key_confirmation.hpp"
#include "sshtrust/published_keys_url.hpp"
#include "support/https_file_server.hpp"

namespace morvik::sshtrust {
namespace {

using Entries = std::vector<PublishedKeyEntry>;

// A listening socket that only counts whether anybody connected.
class Listener {
public:
    // The address keeps port 0, so the system picks a free port and tests running side by side do
    // not collide.
    Listener() {
        // Non-blocking, so that was_contacted() returns at once when nobody has connected.
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, 4);
        // Reads back the port that bind() chose; the zero in the structure would be useless in a
        // URL.
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { close(fd_); }
    int port() const { return port_; }
    // Takes one waiting connection off the queue, so a second call can answer false after a first
    // answered true. Ask after the fetch has returned, since a connection made later is not seen.
    bool was_contacted() const {
        int connection = accept(fd_, nullptr, nullptr);
        if (connection < 0) return false;
        close(connection);
        return true;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Points the fetching code at a local HTTPS server. The certificate authority and the built-in
// table are set through free functions and outlast the fixture object, so whatever SetUp replaces
// TearDown has to put back, or later tests in the same process would see it.
class PublishedKeys : public ::testing::Test {
protected:
    void SetUp() override {
        use_test_certificate_authority(server.authority());
        // From here on `code.test` and `alt.code.test` are the built-in names, and the server's
        // `meta` page stands where the metadata document is expected.
        replace_builtin_published_keys({{"code.test", "alt.code.test"}, server.url("meta")});
    }
    void TearDown() override {
        use_test_certificate_authority(std::nullopt);
        // These values have to stay equal to the real built-in table: the URL tests expect exactly
        // these three names and this address, and they may run after this fixture in one program.
        replace_builtin_published_keys(
            {{"github.com", "ssh.github.com", "[ssh.github.com]:443"}, "https://api.github.com/meta"});
    }
    // As a member it is running before SetUp asks for its authority, and it stops after TearDown.
    test::HttpsFileServer server;
};

TEST_F(PublishedKeys, FetchesKeyLinesNamingTheHost) {
    // The last line names no host and is therefore kept beside the line for git.example;
    // other.example's line is dropped.
    server.serve("keys",
                 "# ours\ngit.example ssh-ed25519 AAAAed\nother.example ssh-rsa AAAAx\nssh-rsa AAAArsa\n");
    auto keys = fetch_published_keys(server.url("keys"), "git.example");
    ASSERT_TRUE(keys.has_value()) << keys.error();
    EXPECT_EQ(*keys, (Entries{{"ssh-ed25519", "AAAAed"}, {"ssh-rsa", "AAAArsa"}}));
}

// The address decides how the answer is read: a page at the built-in address goes to the JSON
// reader, other addresses to the line reader.
TEST_F(PublishedKeys, ReadsTheBuiltInAddressAsTheMetadataDocument) {
    server.serve("meta", R"({"ssh_keys": ["ssh-ed25519 AAAAed", "ssh-rsa"]})");
    auto keys = fetch_published_keys(server.url("meta"), "code.test");
    ASSERT_TRUE(keys.has_value()) << keys.error();
    EXPECT_EQ(*keys, (Entries{{"ssh-ed25519", "AAAAed"}}));

    // A line the other reader would accept is refused here, because its first character cannot
    // begin a JSON value. There is no falling back to the line format.
    server.serve("meta", "code.test ssh-ed25519 AAAAed\n");
    auto unreadable = fetch_published_keys(server.url("meta"), "code.test");
    ASSERT_FALSE(unreadable.has_value());
    EXPECT_EQ(unreadable.error(), "GitHub's list is unreadable (expected value at line 1 column 1)");
}

TEST_F(PublishedKeys, FollowsRedirectsThatStayOnHttps) {
    server.serve("keys", "ssh-ed25519 AAAAed\n");
    // The redirect target is again on https, at the same server, which is what makes it
    // acceptable.
    server.serve_answer("moved", "302 Found", "Location: " + server.url("keys") + "\r\n", "");
    auto keys = fetch_published_keys(server.url("moved"), "git.example");
    ASSERT_TRUE(keys.has_value()) << keys.error();
    EXPECT_EQ(*keys, (Entries{{"ssh-ed25519", "AAAAed"}}));
}

TEST_F(PublishedKeys, NeverFollowsARedirectOffHttps) {
    Listener plain;
    std::string target = "http://127.0.0.1:" + std::to_string(plain.port()) + "/keys";
    server.serve_answer("downgrade", "301 Moved Permanently", "Location: " + target + "\r\n", "");
    auto keys = fetch_published_keys(server.url("downgrade"), "git.example");
    ASSERT_FALSE(keys.has_value());
    // The wording belongs to the HTTP client, so the test asks for no more than a mention of the
    // protocol.
    EXPECT_NE(keys.error().find("http"), std::string::npos) << keys.error();
    // An error alone would not prove that the plain address was left alone; the untouched listener
    // does.
    EXPECT_FALSE(plain.was_contacted());
}

TEST_F(PublishedKeys, RefusesAnythingButHttpsBeforeAnyRequest) {
    Listener plain;
    for (std::string address :
         {"http://127.0.0.1:" + std::to_string(plain.port()) + "/keys",
          "HTTPS://127.0.0.1:" + std::to_string(plain.port()) + "/keys", std::string("ftp://x/y")}) {
        auto keys = fetch_published_keys(address, "git.example");
        ASSERT_FALSE(keys.has_value());
        EXPECT_EQ(keys.error(), "only an https:// address is used");
    }
    EXPECT_FALSE(plain.was_contacted());
}

TEST_F(PublishedKeys, FailsWithTheClientsText) {
    server.serve_answer("gone", "404 Not Found", "", "no such page");
    // One byte over the limit: 10 * 1024 * 1024 is 10485760, and this body has 10485761 bytes. The
    // test after this one covers the other side of the boundary.
    server.serve("huge", std::string(10 * 1024 * 1024 + 1, 'x'));
    // The bytes FF and FE cannot occur in UTF-8, so the whole answer is refused instead of the one
    // line being skipped.
    server.serve("binary", "ssh-ed25519 \xFF\xFE\n");
    const struct {
        std::string page, error;
    } cases[] = {
        {"gone", "The requested URL returned error: 404"},
        {"huge", "the answer is larger than 10485760 bytes"},
        {"binary", "the answer is not valid UTF-8 text"},
    };
    for (const auto& c : cases) {
        auto keys = fetch_published_keys(server.url(c.page), "git.example");
        ASSERT_FALSE(keys.has_value()) << c.page;
        EXPECT_EQ(keys.error(), c.error);
    }
}

TEST_F(PublishedKeys, ABodyOfExactlyTheLimitIsRead) {
    std::string line = "ssh-ed25519 AAAAed\n";
    // The line takes 19 bytes, so 10485741 `#` characters fill the body to exactly 10485760. They
    // form one long comment line, which leaves a single entry.
    server.serve("limit", line + std::string(10 * 1024 * 1024 - line.size(), '#'));
    auto keys = fetch_published_keys(server.url("limit"), "git.example");
    ASSERT_TRUE(keys.has_value()) << keys.error();
    EXPECT_EQ(keys->size(), 1u);
}

TEST_F(PublishedKeys, TrustsOnlyTheSystemsAuthoritiesOutsideTests) {
    server.serve("keys", "ssh-ed25519 AAAAed\n");
    // Undoes part of SetUp: the server still presents a certificate from its own authority, which
    // the system does not know, so the connection has to fail on the certificate.
    use_test_certificate_authority(std::nullopt);
    auto keys = fetch_published_keys(server.url("keys"), "git.example");
    ASSERT_FALSE(keys.has_value());
    EXPECT_NE(keys.error().find("certificate"), std::string::npos) << keys.error();
}

// Gives key text that really decodes. The check computes a fingerprint from each listed key, so
// arbitrary text could be dropped from its list.
std::string blob(std::string_view text) {
    return encode_base64(std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST_F(PublishedKeys, ConfirmsAnOfferedKeyAgainstTheList) {
    OfferedKey key = key_fingerprint("ssh-ed25519", std::vector<std::uint8_t>{1, 2, 3});
    server.serve("keys", "ssh-ed25519 " + key.key + "\n");
    // The offered key's text stands under another type, and its type stands beside another key.
    // Neither line matches, because type and key have to agree on the same line.
    server.serve("others", "ssh-rsa " + key.key + "\nssh-ed25519 AAAAother\n");
    KnownHosts store;
    store.hosts["listed.example"].published = server.url("keys");
    store.hosts["unlisted.example"].published = server.url("others");
    // Refused for its scheme, so nothing has to listen at this address. The outcome carries both
    // the address and the reason.
    store.hosts["broken.example"].published = "http://127.0.0.1/keys";
    EXPECT_EQ(confirm_key_over_https(store, "listed.example", key),
              KeyConfirmation{Confirmed{server.url("keys")}});
    EXPECT_EQ(confirm_key_over_https(store, "unlisted.example", key),
              KeyConfirmation{NotListed{server.url("others")}});
    EXPECT_EQ(confirm_key_over_https(store, "broken.example", key),
              (KeyConfirmation{Unavailable{"http://127.0.0.1/keys", "only an https:// address is used"}}));
    EXPECT_EQ(confirm_key_over_https(store, "nowhere.example", key), KeyConfirmation{NoList{}});
    // The switch goes before the lookup: this host has an address and its key is listed, yet the
    // answer is now ConfirmationOff.
    store.confirm_over_https = false;
    EXPECT_EQ(confirm_key_over_https(store, "listed.example", key), KeyConfirmation{ConfirmationOff{}});
}

TEST_F(PublishedKeys, CheckMarksTheTrustedKeys) {
    OfferedKey trusted = key_fingerprint("ssh-ed25519", std::vector<std::uint8_t>{1, 2, 3});
    OfferedKey other = key_fingerprint("ssh-rsa", std::vector<std::uint8_t>{4, 5});
    // The last two lines carry key text that is not valid base64: one has a character after the
    // padding, the other lacks its final character. Both are left out of the result without an
    // error.
    server.serve("keys", "ssh-ed25519 " + trusted.key + "\nssh-rsa " + other.key +
                             "\nssh-dss AAAA=x\nssh-dss " + other.key.substr(0, other.key.size() - 1) + "\n");
    KnownHosts store;
    // The store holds the first key alone, so the first listed entry is marked true and the second
    // false.
    store.hosts["git.example"] =
        Host{{Key{"ssh-ed25519", trusted.key, trusted.fingerprint, 1, HowYou{}, std::nullopt}},
             {},
             server.url("keys")};
    auto shared = shared_known_hosts(store);
    auto check = check_published_keys(shared, "git.example");
    ASSERT_TRUE(check.has_value()) << check.error();
    EXPECT_EQ(*check, (PublishedKeysCheck{server.url("keys"),
                                          {{"ssh-ed25519", fingerprint_text(trusted.fingerprint), true},
                                           {"ssh-rsa", fingerprint_text(other.fingerprint), false}},
                                          std::nullopt}));
}

TEST_F(PublishedKeys, CheckWithoutAnAddressMakesNoRequest) {
    auto shared = shared_known_hosts(KnownHosts{});
    auto check = check_published_keys(shared, "git.example");
    ASSERT_TRUE(check.has_value());
    // Having no address is a successful answer with an empty list. The JSON spells out both absent
    // values as null instead of leaving the fields out.
    EXPECT_EQ(json::write_json(*check, json::Layout::Compact), R"({"source":null,"listed":[],"error":null})");
}

TEST_F(PublishedKeys, CheckAnswersAFailedFetchInError) {
    server.serve_answer("gone", "500 Internal Server Error", "", "");
    KnownHosts store;
    store.hosts["git.example"].published = server.url("gone");
    auto shared = shared_known_hosts(store);
    auto check = check_published_keys(shared, "git.example");
    // A failed fetch is still a value: the address and the client's text travel inside the result,
    // and the outer error stays free for faults such as the poisoned lock below.
    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(*check, (PublishedKeysCheck{server.url("gone"), {}, "The requested URL returned error: 500"}));
    // The built-in table serves its two names.
    server.serve("meta", R"({"ssh_keys": ["ssh-ed25519 )" + blob("k") + R"("]})");
    // The store has no entry for this name, so the address has to come from the built-in table.
    auto builtin = check_published_keys(shared, "alt.code.test");
    ASSERT_TRUE(builtin.has_value());
    EXPECT_EQ(builtin->source, server.url("meta"));
    EXPECT_EQ(builtin->listed.size(), 1u);
}

// The exception unwinds past `held`, and releasing the lock during unwinding marks it as poisoned.
// A plain std::mutex has no such state; the shared store's own lock provides it, and later users
// get an error instead of a store that may be half changed.
TEST(CheckPublishedKeys, APoisonedLockFails) {
    auto shared = shared_known_hosts(KnownHosts{});
    try {
        auto held = shared.lock();
        throw std::runtime_error("fault while holding the store");
    } catch (const std::runtime_error&) {
    }
    auto check = check_published_keys(shared, "git.example");
    ASSERT_FALSE(check.has_value());
    EXPECT_EQ(check.error(), "known hosts lock poisoned");
}

}  // namespace
}  // namespace morvik::sshtrust
