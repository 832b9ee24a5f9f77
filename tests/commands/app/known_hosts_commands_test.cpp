#include "commands/app/known_hosts_commands.hpp"

#include <gtest/gtest.h>

#include "commands/command_test_app.hpp"
#include "commands/dispatch/runtime.hpp"
#include "sshtrust/host_key.hpp"
#include "sshtrust/https_get.hpp"
#include "sshtrust/known_hosts_file.hpp"
#include "support/https_file_server.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using commands::ReplyStatus;
using namespace morvik::sshtrust;

const std::string ed_fp = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string ed_shown = "SHA256:ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0";

class KnownHostsCommands : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "git" / "home" / ".ssh");
        state->known_hosts_path = dir / "known_hosts.json";
        state->library_path = dir / "library.json";
        KnownHosts store;
        store.hosts["git.example"] = Host{{Key{"ssh-ed25519", "YWJj", ed_fp, 10, HowYou{}, std::nullopt}},
                                          {Replaced{std::nullopt, std::string(64, '0'), 5, ed_fp}},
                                          std::nullopt};
        **state->known_hosts_store.lock() = store;
        app.registry().manage(state);
    }

    commands::Reply invoke(std::string name, const std::string& record) {
        auto [call, future] = make_call(app, std::move(name), record);
        commands::invoke_handler(std::move(call), runtime);
        return wait_for(future).reply;
    }

    KnownHosts stored() { return *load_known_hosts(dir / "known_hosts.json"); }

    TempDir dir;
    TestApp app{dir.path()};
    std::shared_ptr<app::AppState> state = std::make_shared<app::AppState>();
    commands::Runtime runtime{{.workers = 1, .blocking_threads = 1}};
};

TEST_F(KnownHostsCommands, KnownHostsShowsTheStoreWithoutKeyTexts) {
    auto reply = invoke("known_hosts", "{}");
    ASSERT_EQ(reply.status, ReplyStatus::Success) << reply.json;
    EXPECT_EQ(reply.json,
              R"({"confirm_over_https":true,"hosts":[{"host":"git.example","keys":[{"kind":"ssh-ed25519",)"
              R"("fingerprint":")" +
                  ed_shown +
                  R"(","trusted_at":10,"how":{"by":"you"},"last_seen":null}],)"
                  R"("replaced":[{"kind":null,"fingerprint":"SHA256:)" +
                  std::string(43, 'A') +
                  R"(",)"
                  R"("replaced_at":5,"by":")" +
                  ed_shown + R"("}],"published":null,"used_by":[]}]})");
}

TEST_F(KnownHostsCommands, KnownHostsNamesTheLibrarysRepositoriesThatReachEachHost) {
    TempRepo over_ssh = TempRepo::empty();
    over_ssh.git({"remote", "add", "origin", "git@git.example:team/one.git"});
    over_ssh.git({"remote", "add", "backup", "ssh://git.example:2222/one.git"});
    TempRepo over_https = TempRepo::empty();
    over_https.git({"remote", "add", "origin", "https://git.example/team/two.git"});
    library::Library library;
    for (auto [name, repo] : {std::pair{"one", &over_ssh}, {"two", &over_https}, {"one", &over_ssh}}) {
        library::RepoEntry entry;
        entry.name = name;
        entry.path = repo->path_text();
        library.repos.push_back(entry);
    }
    **state->library.lock() = library;
    auto reply = invoke("known_hosts", "{}");
    EXPECT_TRUE(reply.json.ends_with(R"("published":null,"used_by":["one"]}]})")) << reply.json;
}

TEST_F(KnownHostsCommands, RemoveKnownHostTakesTheFingerprintAsTheViewShowsIt) {
    auto wrong = invoke("remove_known_host", R"({"host": "git.example", "fingerprint": ")" + ed_fp + R"("})");
    EXPECT_EQ(wrong.json, error_json("git.example has no key " + ed_fp));
    auto unknown = invoke("remove_known_host", R"({"host": "other", "fingerprint": "x"})");
    EXPECT_EQ(unknown.json, error_json("other has no key x"));
    EXPECT_FALSE(std::filesystem::exists(dir / "known_hosts.json"));  // nothing changed

    auto removed =
        invoke("remove_known_host", R"({"host": "git.example", "fingerprint": ")" + ed_shown + R"("})");
    ASSERT_EQ(removed.status, ReplyStatus::Success) << removed.json;
    EXPECT_EQ(removed.json, R"({"confirm_over_https":true,"hosts":[]})");
    EXPECT_EQ(stored(), KnownHosts{});
}

TEST_F(KnownHostsCommands, RemoveKnownHostWithoutAFingerprintForgetsTheHost) {
    auto unknown = invoke("remove_known_host", R"({"host": "other"})");
    ASSERT_EQ(unknown.status, ReplyStatus::Success);
    EXPECT_EQ(stored().hosts.size(), 1u);  // written all the same
    auto removed = invoke("remove_known_host", R"({"host": "git.example", "fingerprint": null})");
    EXPECT_EQ(removed.json, R"({"confirm_over_https":true,"hosts":[]})");
}

TEST_F(KnownHostsCommands, SetHostPublishedKeysTrimsAndRefusesOtherSchemes) {
    auto set = invoke("set_host_published_keys",
                      R"({"host": "git.example", "url": " https://git.example/keys \t"})");
    ASSERT_EQ(set.status, ReplyStatus::Success) << set.json;
    EXPECT_EQ(stored().hosts.at("git.example").published, "https://git.example/keys");

    for (std::string url : {"https://", "http://git.example/keys", "HTTPS://git.example/keys"}) {
        auto refused =
            invoke("set_host_published_keys", R"({"host": "git.example", "url": ")" + url + R"("})");
        EXPECT_EQ(refused.json, error_json("The address must start with https://")) << url;
    }
    // A password would be stored in the clear and shown: refused, as the Git settings refuse it.
    for (std::string url : {"https://me:secret@git.example/keys", "https://me:s@x@git.example/keys"}) {
        auto refused =
            invoke("set_host_published_keys", R"({"host": "git.example", "url": ")" + url + R"("})");
        EXPECT_EQ(refused.json,
                  error_json("The address can't hold a password: Morvik never stores credentials"))
            << url;
    }
    EXPECT_EQ(stored().hosts.at("git.example").published, "https://git.example/keys");

    ASSERT_EQ(invoke("set_host_published_keys", R"({"host": "git.example", "url": "  "})").status,
              ReplyStatus::Success);
    EXPECT_EQ(stored().hosts.at("git.example").published, std::nullopt);
    ASSERT_EQ(invoke("set_host_published_keys", R"({"host": "new.example", "url": null})").status,
              ReplyStatus::Success);
    EXPECT_EQ(stored().hosts.at("new.example"), Host{});
}

TEST_F(KnownHostsCommands, SetConfirmHostKeysOverHttpsSavesBothFiles) {
    auto reply = invoke("set_confirm_host_keys_over_https", R"({"on": false})");
    ASSERT_EQ(reply.status, ReplyStatus::Success) << reply.json;
    EXPECT_TRUE(reply.json.starts_with(R"({"confirm_over_https":false,)"));
    EXPECT_FALSE(stored().confirm_over_https);
    EXPECT_EQ(
        read_file(dir / "git" / "home" / ".ssh" / "known_hosts"),
        "# Written by Morvik from its own known_hosts.json, to order key types; never edited by hand.\n");
}

TEST_F(KnownHostsCommands, CheckHostPublishedKeysWithoutAnAddressMakesNoRequest) {
    auto reply = invoke("check_host_published_keys", R"({"host": "git.example"})");
    EXPECT_EQ(reply.json, R"({"source":null,"listed":[],"error":null})");
}

TEST_F(KnownHostsCommands, CheckHostPublishedKeysMarksTheTrustedOnes) {
    HttpsFileServer server;
    use_test_certificate_authority(server.authority());
    server.serve("keys", "git.example ssh-ed25519 YWJj\nssh-rsa YWJjZA==\n");
    (*state->known_hosts_store.lock())->hosts["git.example"].published = server.url("keys");
    auto reply = invoke("check_host_published_keys", R"({"host": "git.example"})");
    use_test_certificate_authority(std::nullopt);
    EXPECT_EQ(reply.json,
              R"({"source":")" + server.url("keys") + R"(","listed":[{"kind":"ssh-ed25519","fingerprint":")" +
                  ed_shown + R"(","trusted":true},{"kind":"ssh-rsa","fingerprint":")" +
                  fingerprint_text(
                      key_fingerprint("ssh-rsa", std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}).fingerprint) +
                  R"(","trusted":false}],"error":null})");
}

TEST_F(KnownHostsCommands, APoisonedStoreAnswersItsText) {
    try {
        auto held = state->known_hosts_store.lock();
        throw std::runtime_error("fault while holding the store");
    } catch (const std::runtime_error&) {
    }
    for (auto [name, record] : std::vector<std::pair<std::string, std::string>>{
             {"known_hosts", "{}"},
             {"remove_known_host", R"({"host": "git.example"})"},
             {"set_confirm_host_keys_over_https", R"({"on": true})"},
             {"set_host_published_keys", R"({"host": "git.example", "url": null})"},
             {"check_host_published_keys", R"({"host": "git.example"})"}}) {
        EXPECT_EQ(invoke(name, record).json, error_json("known hosts lock poisoned")) << name;
    }
}

}  // namespace
}  // namespace morvik::test
