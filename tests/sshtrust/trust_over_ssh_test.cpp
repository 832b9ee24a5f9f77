// The trust check against a real sshd on 127.0.0.1, run from libgit2's certificate callback as
// a job's connection runs it.
#include <git2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "git/base/handles.hpp"
#include "git/opening/libgit2_init.hpp"
#include "sshtrust/host_key_check.hpp"
#include "sshtrust/host_key_text.hpp"
#include "sshtrust/https_get.hpp"
#include "sshtrust/ssh_known_hosts_file.hpp"
#include "support/https_file_server.hpp"
#include "support/run_program.hpp"
#include "support/sshd_server.hpp"
#include "support/temp_repo.hpp"

namespace morvik::sshtrust {
namespace {

using test::SshdServer;

// What one connection's certificate callback works with and what it saw.
struct Connection {
    // Borrowed, not owned: the store has to outlive the connection, and the check changes it in
    // place.
    KnownHosts* store;
    HostKeyConfirmer confirmer;
    JobQuestionAsker asker;
    std::string key_path;
    // Grows together with `hosts`, one entry in both per host key presented, so equal positions
    // belong together.
    std::vector<OfferedKey> offered;
    std::vector<std::string> hosts;
};

// Called by libgit2 during the handshake, before signing in. Zero accepts the host;
// GIT_ECERTIFICATE ends the connection.
int check_certificate(git_cert* cert, int, const char* host, void* payload) {
    auto* connection = static_cast<Connection*>(payload);
    auto offered = host_key_text(cert);
    // No value means that this certificate is not one for the SSH check, and passing it through
    // leaves the decision to libgit2. A value can still hold an error, which the next test
    // refuses.
    if (!offered) return GIT_PASSTHROUGH;
    if (!offered->has_value()) {
        git_error_set_str(GIT_ERROR_SSH, offered->error().c_str());
        return GIT_ECERTIFICATE;
    }
    // Recorded before the check, so a test can also look at a key that was refused.
    connection->offered.push_back(**offered);
    connection->hosts.push_back(host);
    auto checked =
        check_host_key(*connection->store, host, **offered, connection->confirmer, connection->asker);
    if (checked) return 0;
    // libgit2 keeps this as its last error, which is how the text of the check reaches the caller
    // of connect().
    git_error_set_str(GIT_ERROR_SSH, checked.error().c_str());
    return GIT_ECERTIFICATE;
}

int sign_in(git_credential** out, const char*, const char* user, unsigned int, void* payload) {
    auto* connection = static_cast<Connection*>(payload);
    // With no public key path, the public half has to come from the private key file. The new
    // credential passes to libgit2 through `out`.
    return git_credential_ssh_key_new(out, user, nullptr, connection->key_path.c_str(), "");
}

// Connects to the server's repository for a fetch; libgit2's error message on failure.
Status connect(const SshdServer& server, const std::filesystem::path& repository, Connection& connection) {
    // Has to come before the first libgit2 call that follows.
    git::ensure_libgit2_initialised();
    git_remote* raw = nullptr;
    // A detached remote belongs to no repository, so no repository configuration can alter the
    // URL.
    if (git_remote_create_detached(&raw, server.url(repository).c_str()) < 0)
        return fail(git_error_last()->message);
    // Takes ownership once creation has succeeded, so the remote is freed on the failure path
    // below as well.
    git::Remote remote{raw};
    git_remote_callbacks callbacks = GIT_REMOTE_CALLBACKS_INIT;
    callbacks.certificate_check = &check_certificate;
    callbacks.credentials = &sign_in;
    // libgit2 hands this pointer back to both callbacks, which cast it to Connection; another type
    // here would compile and break there.
    callbacks.payload = &connection;
    if (git_remote_connect(remote.get(), GIT_DIRECTION_FETCH, &callbacks, nullptr, nullptr) < 0)
        return fail(git_error_last() ? git_error_last()->message : "connect failed");
    git_remote_disconnect(remote.get());
    return {};
}

// ssh-keygen's name of a key type, as the server's host keys are filed.
std::string keygen_type(const std::string& kind) {
    // Whatever is not ed25519 is taken for ECDSA, so a server offering a third type would need a
    // case of its own here.
    return kind == "ssh-ed25519" ? "ed25519" : "ecdsa";
}

// A confirmer that finds no published list, so the decision falls to the asker and no test using
// it needs an HTTPS server.
HostKeyConfirmer no_list() {
    return [](const KnownHosts&, const std::string&, const OfferedKey&) { return KeyConfirmation{NoList{}}; };
}

// libgit2 1.5.1 reads the SSH known-hosts file under $HOME; each test gets a home of its own,
// laid out as the data folder's git/home.
class TrustOverSsh : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        // Copied into a string, because setenv() below may invalidate the pointer that getenv()
        // returned.
        if (home) saved_home_ = home;
        std::filesystem::create_directories(data_ / "git" / "home" / ".ssh");
        setenv("HOME", (data_ / "git" / "home").c_str(), 1);
    }
    void TearDown() override {
        // An unset HOME has to become unset again; setting it to an empty text would be a
        // different environment.
        if (saved_home_)
            setenv("HOME", saved_home_->c_str(), 1);
        else
            unsetenv("HOME");
    }

    // The connection keeps the address of `store`, so a change made by one connection is there for
    // the next one built on the same store.
    Connection connection_to(const SshdServer& server, KnownHosts& store, JobQuestionAsker asker,
                             HostKeyConfirmer confirmer = no_list()) {
        return Connection{&store, std::move(confirmer), std::move(asker), server.client_key().string(), {},
                          {}};
    }

    // The test framework builds a fresh fixture for each test, so no known-hosts file carries over
    // from one to the next.
    test::TempDir data_;
    test::TempRepo repository_ = test::TempRepo::bare();
    std::optional<std::string> saved_home_;
};

TEST_F(TrustOverSsh, TheOfferedKeyIsTheOneSshKeyscanSees) {
    SshdServer server;
    KnownHosts store;
    Connection connection = connection_to(server, store, [](const TrustQuestion&) { return true; });
    ASSERT_TRUE(connect(server, repository_.path(), connection)) << server.log();
    ASSERT_EQ(connection.offered.size(), 1u);
    const OfferedKey& key = connection.offered[0];
    // libgit2 passes the host without the port. The servers in these tests therefore share one
    // name in the store, whichever port they listen on.
    EXPECT_EQ(connection.hosts[0], "127.0.0.1");

    // An independent view of the same server: the key text is compared with the scan, and the
    // fingerprint with the one the server helper holds for that type.
    auto scan = test::run_program({"ssh-keyscan", "-p", std::to_string(server.port()), "127.0.0.1"});
    ASSERT_EQ(scan.exit_code, 0) << scan.err;
    std::istringstream lines(scan.out);
    bool found = false;
    // Reads three words per key: host, type and text. The server may list several types, so the
    // comparison is made for the type that was offered.
    for (std::string host, kind, text; lines >> host >> kind >> text;)
        if (kind == key.kind) found = text == key.key;
    EXPECT_TRUE(found) << key.kind << " " << key.key << "\n" << scan.out;
    EXPECT_EQ(fingerprint_text(key.fingerprint), server.host_key(keygen_type(key.kind)).sha256);
}

TEST_F(TrustOverSsh, ANewHostIsAQuestionAndAYesIsSeenNextTime) {
    SshdServer server;
    KnownHosts store;
    std::vector<TrustQuestion> asked;
    // Records the question and says yes; the length of `asked` later shows whether a connection
    // asked at all.
    auto asker = [&](const TrustQuestion& q) {
        asked.push_back(q);
        return true;
    };
    Connection first = connection_to(server, store, asker);
    ASSERT_TRUE(connect(server, repository_.path(), first));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].situation, TrustSituation{NewHostSituation{}});
    EXPECT_EQ(asked[0].fingerprint, server.host_key(keygen_type(first.offered[0].kind)).sha256);
    // The yes leaves one Trusted event waiting in the store, and the next connection already
    // relies on it.
    ASSERT_EQ(store.pending.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Trusted>(store.pending[0]));

    Connection second = connection_to(server, store, asker);
    ASSERT_TRUE(connect(server, repository_.path(), second));
    // Still one question: the known key is accepted silently and noted as a Seen event behind the
    // Trusted one.
    EXPECT_EQ(asked.size(), 1u);
    ASSERT_EQ(store.pending.size(), 2u);
    const auto* seen = std::get_if<Seen>(&store.pending[1]);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->fingerprint, second.offered[0].fingerprint);
}

TEST_F(TrustOverSsh, ANoRefusesTheConnection) {
    SshdServer server;
    KnownHosts store;
    Connection connection = connection_to(server, store, [](const TrustQuestion&) { return false; });
    auto connected = connect(server, repository_.path(), connection);
    ASSERT_FALSE(connected.has_value());
    EXPECT_EQ(connected.error(), "host not trusted");
    // Equality with an empty store also rules out a waiting event, so a refusal leaves no trace
    // and the next connection would ask again.
    EXPECT_EQ(store, KnownHosts{});
}

TEST_F(TrustOverSsh, AChangedKeyIsRefusedWithItsText) {
    KnownHosts store;
    {
        SshdServer earlier;
        Connection connection = connection_to(earlier, store, [](const TrustQuestion&) { return true; });
        ASSERT_TRUE(connect(earlier, repository_.path(), connection));
    }
    SshdServer server;  // the same host name, fresh host keys
    std::optional<TrustQuestion> asked;
    Connection connection = connection_to(server, store, [&](const TrustQuestion& q) {
        asked = q;
        return false;
    });
    auto connected = connect(server, repository_.path(), connection);
    ASSERT_FALSE(connected.has_value());
    // The refusal says that the key changed, where a no to a new host gives `host not trusted`.
    // The asker is still consulted, with the situation that explains why.
    EXPECT_EQ(connected.error(),
              "the host key for 127.0.0.1 has changed since it was last trusted — refusing to connect");
    ASSERT_TRUE(asked);
    EXPECT_TRUE(std::holds_alternative<ChangedSituation>(asked->situation));
}

TEST_F(TrustOverSsh, ANewKeyTypeThePublishedListConfirmsIsTrustedWithoutAQuestion) {
    test::SshdOptions only_ecdsa;
    // With a single host key type the server has to offer ECDSA, which the store does not hold,
    // whatever libgit2 would prefer.
    only_ecdsa.host_key_types = {"ecdsa"};
    SshdServer server{only_ecdsa};
    test::HttpsFileServer published;
    use_test_certificate_authority(published.authority());
    const auto& ecdsa = server.host_key("ecdsa");
    published.serve("keys", "127.0.0.1 " + ecdsa.kind + " " + ecdsa.key + "\n");

    KnownHosts store;
    // Makes the host a known one with a key of another type, so the offered key is a new type and
    // neither a new host nor a changed key.
    Key other{"ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIA==", std::string(64, 'f'), 1, HowYou{}, std::nullopt};
    store.hosts["127.0.0.1"] = Host{{other}, {}, published.url("keys")};
    bool asked = false;
    Connection connection = connection_to(
        server, store, [&](const TrustQuestion&) { return asked = true; }, &confirm_key_over_https);
    auto connected = connect(server, repository_.path(), connection);
    // Reset before the assertions, because a failing ASSERT leaves the test at once and later
    // tests would keep this authority.
    use_test_certificate_authority(std::nullopt);
    ASSERT_TRUE(connected.has_value()) << connected.error();
    EXPECT_FALSE(asked);
    ASSERT_EQ(store.pending.size(), 1u);
    const auto* trusted = std::get_if<Trusted>(&store.pending[0]);
    ASSERT_NE(trusted, nullptr);
    // The event records the address that confirmed the key, which sets it apart from a yes given
    // by a person.
    EXPECT_EQ(trusted->how, How{HowHttps{published.url("keys")}});
    EXPECT_EQ(trusted->kind, ecdsa.kind);
    EXPECT_EQ(trusted->key, ecdsa.key);
}

TEST_F(TrustOverSsh, TheSshKnownHostsFileMakesLibgit2AskForTheBestTrustedType) {
    SshdServer server;
    const auto& ed = server.host_key("ed25519");
    const auto& ec = server.host_key("ecdsa");
    KnownHosts store;
    // ECDSA trusted first; the file still lists ed25519 first, so libgit2 asks for ed25519.
    store.hosts["127.0.0.1"] = Host{{Key{ec.kind, ec.key, std::string(64, 'c'), 1, HowYou{}, std::nullopt},
                                     Key{ed.kind, ed.key, std::string(64, 'e'), 2, HowYou{}, std::nullopt}},
                                    {},
                                    std::nullopt};
    ASSERT_TRUE(write_ssh_known_hosts(data_.path(), store));
    // A second, empty store for the check. The first one only supplies the file, so the type
    // libgit2 asks for depends on the file and not on what the check knows.
    KnownHosts working;
    Connection both = connection_to(server, working, [](const TrustQuestion&) { return true; });
    ASSERT_TRUE(connect(server, repository_.path(), both));
    EXPECT_EQ(both.offered[0].kind, "ssh-ed25519");

    // Removes the ed25519 key, which stands last in the store though first in the file. Once
    // rewritten, the file names ECDSA alone and libgit2 asks for that, although the server still
    // has both.
    store.hosts["127.0.0.1"].keys.pop_back();
    ASSERT_TRUE(write_ssh_known_hosts(data_.path(), store));
    Connection only_ecdsa = connection_to(server, working, [](const TrustQuestion&) { return true; });
    ASSERT_TRUE(connect(server, repository_.path(), only_ecdsa));
    EXPECT_EQ(only_ecdsa.offered[0].kind, "ecdsa-sha2-nistp256");
}

}  // namespace
}  // namespace morvik::sshtrust
