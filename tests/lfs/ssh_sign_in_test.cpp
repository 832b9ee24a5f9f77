#include "lfs/ssh_sign_in.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/base64.hpp"
#include "lfs/object_transfer.hpp"
#include "lfs_fixture.hpp"
#include "support/lfs_server.hpp"
#include "support/sshd_server.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;

TEST(ReadSignInAnswer, SortsHeadersAndRefusesWhatTheAnswerMayNotHold) {
    auto answer = lfs::read_sign_in_answer(
        "  {\"href\": \"\", \"header\": {\"b\": \"2\", \"a\": \"1\", \"a\": \"3\"}, \"other\": [1]}\n");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_FALSE(answer->href);
    ASSERT_EQ(answer->headers.size(), 2u);
    EXPECT_EQ(answer->headers[0].name + answer->headers[0].value, "a3");
    EXPECT_FALSE(answer->expires);
    auto soon = lfs::read_sign_in_answer(R"({"href": "https://lfs.example/x", "expires_in": 10})");
    ASSERT_TRUE(soon);
    EXPECT_EQ(soon->href, "https://lfs.example/x");
    EXPECT_LE(*soon->expires, std::chrono::steady_clock::now());  // within the 30 s margin: expired
    for (const char* bad : {R"({"href": 1})", R"({"expires_in": 1.5})", R"({"href": "a", "href": "b"})",
                            R"({"header": {"a": null}})", "{} {}"}) {
        auto unreadable = lfs::read_sign_in_answer(bad);
        ASSERT_FALSE(unreadable) << bad;
        EXPECT_TRUE(unreadable.error().starts_with("git-lfs-authenticate answered something unreadable ("))
            << bad;
    }
}

// sshd answers every command with a script that records it and prints the answer for the server.
struct SignInServer {
    LfsServer lfs;
    TempDir dir;
    std::unique_ptr<SshdServer> sshd;
    sshtrust::KnownHosts known_hosts{{}, {}, false};
    std::vector<std::string> questions;

    explicit SignInServer(std::vector<std::string> host_key_types = {"ed25519"}) {
        const fs::path script = dir / "authenticate.sh";
        write_file(
            script,
            "#!/bin/sh\necho \"$SSH_ORIGINAL_COMMAND\" > " + (dir / "command.txt").string() +
                "\ncase \"$SSH_ORIGINAL_COMMAND\" in *refuse*) echo 'no such repository' >&2; exit 1;; esac\n"
                "echo '{\"href\": \"" +
                lfs.url() +
                "/\", \"header\": {\"Authorization\": \"RemoteAuth token\"}, \"expires_in\": 3600}'\n");
        fs::permissions(script, fs::perms::owner_all);
        sshd = std::make_unique<SshdServer>(SshdOptions{std::move(host_key_types), "", script.string()});
        lfs.set_knobs({{"require_auth", "RemoteAuth token"},
                       {"action_header", {{"Authorization", "RemoteAuth token"}}}});
    }
    lfs::SshTarget target(const std::string& path) const {
        return {sshd->user(), SshdServer::host(), path, static_cast<std::uint16_t>(sshd->port())};
    }
    lfs::LfsSshContext context() {
        return {&known_hosts,
                {},
                [this](const sshtrust::TrustQuestion&) {
                    questions.push_back("asked");
                    return true;
                },
                sshd->client_key(),
                false};
    }
};

TEST(SshSignIn, RunsGitLfsAuthenticateAndItsAnswerOpensTheServer) {
    SignInServer server;
    auto signed_in = lfs::ssh_sign_in(server.target("team/repo.git"), "download", server.context());
    ASSERT_TRUE(signed_in) << signed_in.error() << server.sshd->log();
    EXPECT_EQ(read_file(server.dir / "command.txt"), "git-lfs-authenticate team/repo.git download\n");
    EXPECT_EQ(signed_in->href, server.lfs.url() + "/");
    EXPECT_EQ(server.questions.size(), 1u);  // a new host: the user was asked once
    // A host on a port other than 22 is kept as OpenSSH keeps it.
    EXPECT_TRUE(server.known_hosts.hosts.contains(fmt::format("[127.0.0.1]:{}", server.sshd->port())));

    // Through the client: the sign-in's href and header reach the batch call; the object arrives.
    TempDir store;
    const std::string content = "signed in\n";
    std::string oid = server.lfs.put_object(content);
    auto moved = lfs::download_objects(
        lfs::RemoteEndpoint{"https://unused.example/info/lfs", server.target("team/repo.git")},
        lfs::Direction::Download, std::nullopt, {{"a.bin", oid, content.size()}}, store.path(),
        server.context(), [](std::string) {});
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(moved->transferred, 1u);
    EXPECT_EQ(server.questions.size(), 1u);  // trusted now

    EXPECT_EQ(lfs::ssh_sign_in(server.target("refuse"), "upload", server.context()).error(),
              "127.0.0.1 refused git-lfs-authenticate: no such repository");
    auto no_key = server.context();
    no_key.key_path.reset();
    EXPECT_EQ(lfs::ssh_sign_in(server.target("x"), "upload", no_key).error(),
              "no SSH key configured for this repository");
}

TEST(SshSignIn, TakesTheStoredKeyTypeBeforeAskingAboutTheKeyOfferedFirst) {
    // libssh2 takes the server's ECDSA key first; only its Ed25519 key is trusted. (libssh2 1.10
    // cannot check an RSA host key with the SHA-2 signatures OpenSSH 9 insists on.)
    SignInServer server{{"ed25519", "ecdsa"}};
    const auto blob = decode_base64(server.sshd->host_key("ed25519").key);
    ASSERT_TRUE(blob);
    const auto trusted = sshtrust::key_fingerprint("ssh-ed25519", *blob);
    server.known_hosts.hosts[fmt::format("[127.0.0.1]:{}", server.sshd->port())] = sshtrust::Host{
        {sshtrust::Key{trusted.kind, trusted.key, trusted.fingerprint, 1, sshtrust::HowYou{}, std::nullopt}},
        {},
        std::nullopt};
    auto context = server.context();
    context.asker = [&](const sshtrust::TrustQuestion&) {
        server.questions.push_back("asked");
        return false;  // a question would fail the sign-in
    };
    auto signed_in = lfs::ssh_sign_in(server.target("team/repo.git"), "download", context);
    ASSERT_TRUE(signed_in) << signed_in.error();
    EXPECT_TRUE(server.questions.empty());

    // With no stored key of a type the server has, the question comes, and declining fails.
    server.known_hosts.hosts.begin()->second.keys.front().kind = "ecdsa-sha2-nistp521";
    server.known_hosts.hosts.begin()->second.keys.front().key = "";
    EXPECT_FALSE(lfs::ssh_sign_in(server.target("team/repo.git"), "download", context));
    EXPECT_EQ(server.questions.size(), 1u);
}

}  // namespace
}  // namespace morvik::test
