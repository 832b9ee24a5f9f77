// What the credential callback answers libgit2, and where a passphrase comes from.
#include "network/credential_callback.hpp"

#include <git2/sys/credential.h>
#include <gtest/gtest.h>

#include "git/opening/libgit2_init.hpp"
#include "support/sshd_server.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {
namespace {

struct CountingProvider {
    std::optional<std::string> answer;
    // Shared, because the provider holds a copy of this pointer: every copy of the provider writes
    // to the one list that the test reads afterwards.
    std::shared_ptr<std::vector<std::string>> asked = std::make_shared<std::vector<std::string>>();
    network::PassphraseProvider provider() const {
        return [asked = asked, answer = answer](const std::filesystem::path& key) {
            asked->push_back(key.string());
            return answer;
        };
    }
};

class CredentialCallback : public ::testing::Test {
protected:
    // The credentials are built by libgit2, which must be initialised before its other functions
    // are called.
    void SetUp() override { git::ensure_libgit2_initialised(); }
    TempDir dir;
};

TEST_F(CredentialCallback, AnswersTheUserNameTheAgentOrTheRefusal) {
    network::CredentialState plain{{std::nullopt, false}, {}};
    // A URL without a user name: libgit2 asks for the name alone first.
    auto name = network::answer_credential(plain, nullptr, GIT_CREDENTIAL_USERNAME);
    ASSERT_TRUE(name.has_value()) << name.error();
    // With no user name in the URL, "git" is the name offered.
    EXPECT_EQ(git_credential_get_username(name->get()), std::string("git"));
    EXPECT_EQ((*name)->credtype, GIT_CREDENTIAL_USERNAME);

    auto none = network::answer_credential(plain, "git", GIT_CREDENTIAL_SSH_KEY);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), "no SSH key configured for this fetch");

    CountingProvider never;
    // The agent flag wins over the key path: the file "id" is never created, and neither it nor
    // the passphrase provider is needed.
    network::CredentialState agent{{dir / "id", true}, never.provider()};
    for (int call = 0; call < 2; ++call) {
        auto answered =
            network::answer_credential(agent, "alice", GIT_CREDENTIAL_SSH_KEY | GIT_CREDENTIAL_USERNAME);
        ASSERT_TRUE(answered.has_value()) << answered.error();
        EXPECT_EQ(git_credential_get_username(answered->get()), std::string("alice"));
        // libgit2 marks an agent credential by a null private key path. The cast holds only for
        // SSH key credentials, so this also relies on the key being chosen although a bare user
        // name was allowed.
        EXPECT_EQ(reinterpret_cast<git_credential_ssh_key*>(answered->get())->privatekey, nullptr);
    }
    EXPECT_TRUE(never.asked->empty());
}

TEST_F(CredentialCallback, AsksForAnEncryptedKeysPassphraseOnEveryRequestAndNeverForAPlainKey) {
    auto plain_key = dir / "plain";
    auto locked_key = dir / "locked";
    make_ssh_key(plain_key, "ed25519");
    make_ssh_key(locked_key, "ed25519", "secret");

    CountingProvider never;
    // An unencrypted key is recognised before anyone is asked, so the provider's list stays empty
    // over both calls.
    network::CredentialState plain{{plain_key, false}, never.provider()};
    for (int call = 0; call < 2; ++call) {
        auto offered = network::answer_credential(plain, "git", GIT_CREDENTIAL_SSH_KEY);
        ASSERT_TRUE(offered.has_value()) << offered.error();
        // An empty passphrase, not a missing one.
        auto* key = reinterpret_cast<git_credential_ssh_key*>(offered->get());
        ASSERT_NE(key->passphrase, nullptr);
        EXPECT_EQ(std::string(key->passphrase), "");
    }
    EXPECT_TRUE(never.asked->empty());

    CountingProvider given{"secret"};
    network::CredentialState locked{{locked_key, false}, given.provider()};
    // The same state is used twice, as when libgit2 calls back again after a refused credential.
    for (int call = 0; call < 2; ++call) {
        auto offered = network::answer_credential(locked, "git", GIT_CREDENTIAL_SSH_KEY);
        ASSERT_TRUE(offered.has_value()) << offered.error();
        EXPECT_EQ(std::string(reinterpret_cast<git_credential_ssh_key*>(offered->get())->passphrase),
                  "secret");
    }
    // Two requests give two questions: answer_credential remembers nothing itself. Remembering is
    // the work of keeping_provider.
    EXPECT_EQ(*given.asked, (std::vector<std::string>{locked_key.string(), locked_key.string()}));

    // A provider that answers nullopt stops the sign-in with an error; an empty passphrase isn't
    // tried in its place.
    CountingProvider refused;
    network::CredentialState cancelled{{locked_key, false}, refused.provider()};
    auto offered = network::answer_credential(cancelled, "git", GIT_CREDENTIAL_SSH_KEY);
    ASSERT_FALSE(offered.has_value());
    EXPECT_EQ(offered.error(), "cancelled: no passphrase given");
}

TEST(KeepingProvider, KeepsTheFirstPassphraseGivenForEveryKey) {
    CountingProvider none;
    auto asking_none = network::keeping_provider(none.provider());
    EXPECT_EQ(asking_none("/a"), std::nullopt);
    EXPECT_EQ(asking_none("/a"), std::nullopt);
    EXPECT_EQ(none.asked->size(), 2u);  // nothing remembered, so asked again

    // An empty passphrase is still an answer, unlike nullopt, so it is kept and not asked for
    // again.
    CountingProvider given{""};
    auto keeping = network::keeping_provider(given.provider());
    // Copied before the first question, so the copy can know the answer only if both share what is
    // kept. "/b" then gets the answer given for "/a", and the list holds "/a" alone.
    auto copy = keeping;
    EXPECT_EQ(keeping("/a"), std::optional<std::string>{""});
    EXPECT_EQ(copy("/b"), std::optional<std::string>{""});
    EXPECT_EQ(*given.asked, (std::vector<std::string>{"/a"}));
}

}  // namespace
}  // namespace morvik::test
