// The fetch job over a real sshd: trusting a host once, refusing a changed key, signing in with a
// key file (its passphrase asked once), with the SSH agent, and the job's events and closing.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "jobs/fetch_job.hpp"
#include "jobs/job_registry.hpp"
#include "jobs/job_test_app.hpp"
#include "support/run_program.hpp"
#include "support/ssh_agent.hpp"
#include "support/sshd_server.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = JobTestApp::Json;

// Runs fetch jobs between throwaway repositories and a live SSH server, and plays the user by
// answering the questions the jobs publish. The fixture starts a job and hands back its id; a test
// then waits for events by index, answers the questions and checks the closing event. Event 0 is
// the progress text "Connecting…", so the first question has index 1. Trust lasts from one job to
// the next within a fixture, so the order of jobs in a test decides which questions come. The
// server offers one ed25519 host key, which lets tests name the key type and fingerprint they
// expect.
SshdOptions ed25519_host() {
    SshdOptions options;
    options.host_key_types = {"ed25519"};
    return options;
}

struct SshFixture {
    SshdServer sshd;
    TempRepo upstream = TempRepo::bare();
    TempRepo local = TempRepo::with_commits(1);
    JobTestApp app;

    explicit SshFixture(SshdOptions options = ed25519_host()) : sshd(std::move(options)) {
        local.git({"remote", "add", "origin", sshd.url(upstream.path())});
        TempRepo pusher = TempRepo::with_commits(2);
        pusher.git({"push", "-q", upstream.path_text(), "main"});
    }

    // Returns the job's id as soon as the job is accepted, not when it ends. A refused start
    // throws, so a test can't go on with an id that doesn't exist.
    std::string start(std::optional<std::string> key, bool use_agent = false) {
        auto id = jobs::spawn_fetch_job(jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path,
                                                       local.path_text(), std::move(key), use_agent});
        if (!id) throw std::runtime_error(id.error());
        return *id;
    }
    std::string start_with_client_key() { return start(sshd.client_key().string()); }

    // The ASSERT leaves this helper only, not the calling test, which goes on after a refused
    // answer. It also forces the void return type.
    void answer(const std::string& id, jobs::AnswerDto answer) {
        auto given = app.state().jobs->answer_job(id, {std::nullopt, std::move(answer)});
        ASSERT_TRUE(given.has_value()) << given.error();
    }

    // Waits for the job's event `index`, which must be a question of that kind.
    Json question(const std::string& id, std::size_t index, const std::string& kind) {
        // Waiting by index also pins the order: an unexpected extra event before the question
        // shifts it and fails the kind check below.
        Json event = app.wait_for_event(id, index);
        EXPECT_EQ(event["kind"], "question") << event.dump();
        EXPECT_EQ(event["question"]["kind"], kind) << event.dump();
        return event["question"];
    }

    // Fits only a job that meets the host for the first time, where the trust question directly
    // follows the "Connecting…" event.
    void trust_host(const std::string& id) {
        question(id, 1, "trust_host");
        answer(id, jobs::TrustHostAnswer{true});
    }

    std::vector<std::string> event_kinds(const std::string& id) {
        std::vector<std::string> kinds;
        for (const Json& event : app.events_of(id)) kinds.push_back(event["kind"]);
        return kinds;
    }
};

TEST(FetchJobOverSsh, TrustsAHostOnceAndRefusesItsChangedKey) {
    SshFixture ssh;
    std::string id = ssh.start_with_client_key();
    EXPECT_EQ(ssh.app.wait_for_event(id, 0).dump(), R"({"kind":"progress","message":"Connecting…"})");
    Json asked = ssh.question(id, 1, "trust_host");
    const std::string first_name = fmt::format("[127.0.0.1]:{}", ssh.sshd.port());
    EXPECT_EQ(asked["host"], first_name);
    EXPECT_EQ(asked["key_type"], "ssh-ed25519");
    EXPECT_EQ(asked["fingerprint"], ssh.sshd.host_key("ed25519").sha256);
    EXPECT_EQ(asked["situation"], "new_host");

    // The repository stays claimed while the question waits.
    auto second =
        jobs::spawn_fetch_job(jobs::JobStart{&ssh.app, ssh.app.state().jobs, ssh.app.state().known_hosts_path,
                                             ssh.local.path_text(), std::nullopt, false});
    // The claim is checked at the start itself, so the second job gets no id and publishes no
    // event.
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), "a job is already running for " + ssh.local.path_text());

    ssh.answer(id, jobs::TrustHostAnswer{true});
    Json done = ssh.app.wait_for_final(id);
    ASSERT_EQ(done["kind"], "done") << done.dump();
    EXPECT_EQ(done["summary"]["new_refs"], Json::array({"origin/main"}));
    // git made the first commit of both repositories alike: the local branch has it already.
    EXPECT_EQ(done["summary"]["new_commits"], 1);
    EXPECT_EQ(done["snapshot"]["path"], ssh.local.path_text());
    ASSERT_EQ(done["commands"].size(), 1u);
    // A fetch with a key file reports a command that carries the key in its environment, so only
    // its two ends are compared here.
    EXPECT_TRUE(done["commands"][0].get<std::string>().starts_with("GIT_SSH_COMMAND=")) << done["commands"];
    EXPECT_TRUE(done["commands"][0].get<std::string>().ends_with(" git fetch origin")) << done["commands"];
    EXPECT_NE(read_file(ssh.app.state().known_hosts_path).find(ssh.sshd.host_key("ed25519").key),
              std::string::npos);
    // A finished job takes no more answers, so a late one is an error instead of being dropped
    // silently.
    EXPECT_EQ(ssh.app.state().jobs->answer_job(id, {std::nullopt, jobs::CancelAnswer{}}).error(),
              "no job waiting for an answer with id " + id);

    // Trusted now: the next fetch asks nothing.
    std::string again = ssh.start_with_client_key();
    EXPECT_EQ(ssh.app.wait_for_final(again)["kind"], "done");
    EXPECT_EQ(ssh.event_kinds(again), (std::vector<std::string>{"progress", "done"}));

    // Another server on another port of the same host is another host, kept as OpenSSH keeps it:
    // asked about as new, and trusting it leaves the first one's key alone.
    SshdServer other{ed25519_host()};
    // The jobs sign in with the first server's client key, so the second server must accept that
    // key too.
    other.authorize(ssh.sshd.client_public_key());
    ssh.local.git({"remote", "set-url", "origin", other.url(ssh.upstream.path())});
    const std::string other_name = fmt::format("[127.0.0.1]:{}", other.port());
    std::string second_port = ssh.start_with_client_key();
    Json asked_new = ssh.question(second_port, 1, "trust_host");
    EXPECT_EQ(asked_new["host"], other_name);
    EXPECT_EQ(asked_new["situation"], "new_host");
    ssh.answer(second_port, jobs::TrustHostAnswer{true});
    EXPECT_EQ(ssh.app.wait_for_final(second_port)["kind"], "done");
    ssh.local.git({"remote", "set-url", "origin", ssh.sshd.url(ssh.upstream.path())});
    std::string first_again = ssh.start_with_client_key();
    EXPECT_EQ(ssh.app.wait_for_final(first_again)["kind"], "done");
    EXPECT_EQ(ssh.event_kinds(first_again), (std::vector<std::string>{"progress", "done"}));

    // The same address with another key: the store holds the first server's key for the second's.
    {
        // The inner block frees the lock before the next job starts, since that job needs the same
        // store. Both names are present because the jobs above trusted both servers; `at` would
        // throw otherwise.
        auto store = ssh.app.state().known_hosts_store.lock();
        ASSERT_TRUE(store.has_value());
        (**store).hosts.at(other_name).keys = (**store).hosts.at(first_name).keys;
    }
    ssh.local.git({"remote", "set-url", "origin", other.url(ssh.upstream.path())});
    std::string changed = ssh.start_with_client_key();
    Json refused = ssh.question(changed, 1, "trust_host");
    EXPECT_EQ(refused["situation"], "changed");
    // The old fingerprint is the first server's, because its keys were just copied under the
    // second server's name.
    EXPECT_EQ(refused["old"]["fingerprint"], ssh.sshd.host_key("ed25519").sha256);
    EXPECT_EQ(refused["was_replaced"], false);
    ssh.answer(changed, jobs::CancelAnswer{});
    // Cancelling ends the job with the changed-key text, which names the host with its port.
    EXPECT_EQ(ssh.app.wait_for_final(changed).dump(),
              R"({"kind":"failed","error":"fetch failed: the host key for )" + other_name +
                  R"( has changed since it was last trusted — refusing to connect"})");
}

TEST(FetchJobOverSsh, AsksAnEncryptedKeysPassphraseOncePerJob) {
    // Two file formats and key types go through the same steps, so the passphrase question is
    // shown to depend on neither.
    const struct {
        std::string name;
        std::vector<std::string> options;
    } formats[] = {
        {"openssh", {"-t", "ed25519"}},
        {"pem", {"-t", "ecdsa", "-m", "PEM"}},
    };
    SshFixture ssh;
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        auto key = ssh.app.data() / ("key_" + format.name);
        std::vector<std::string> argv = {"ssh-keygen", "-q", "-N", "secret", "-C", "t", "-f", key.string()};
        argv.insert(argv.end(), format.options.begin(), format.options.end());
        ASSERT_EQ(run_program(argv).exit_code, 0);
        // ssh-keygen writes the public half beside the private key, with ".pub" added to its name.
        ssh.sshd.authorize(key.string() + ".pub");

        std::string id = ssh.start(key.string());
        // The host is new to the first job only.
        const bool host_is_new = &format == &formats[0];
        if (host_is_new) ssh.trust_host(id);
        // In the first round the events are progress, trust question, passphrase question, so the
        // index is 2. In the second round the host is known and the passphrase question moves up
        // to 1.
        const std::size_t next = host_is_new ? 2 : 1;
        Json asked = ssh.question(id, next, "passphrase");
        EXPECT_EQ(asked["key_path"], key.string());
        ssh.answer(id, jobs::PassphraseAnswer{"secret"});
        Json done = ssh.app.wait_for_final(id);
        EXPECT_EQ(done["kind"], "done") << done.dump();
        auto kinds = ssh.event_kinds(id);
        // The index of the passphrase question equals the number of questions, since only event 0
        // comes before them: 2 in the first round, 1 in the second. A repeated passphrase question
        // would raise the count.
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "question"), static_cast<long>(next));

        // The same key is asked about again, so the passphrase given to the job before was not
        // kept. The host is trusted by now in both rounds, hence index 1.
        std::string cancelled = ssh.start(key.string());
        ssh.question(cancelled, 1, "passphrase");
        ssh.answer(cancelled, jobs::CancelAnswer{});
        EXPECT_EQ(ssh.app.wait_for_final(cancelled).dump(),
                  R"({"kind":"failed","error":"fetch failed: cancelled: no passphrase given"})");
    }
}

TEST(FetchJobOverSsh, SignsInWithTheAgentWhenTheRepositorySaysSo) {
    SshFixture ssh;
    // A host trusted during a fetch that then fails stays trusted.
    std::string no_key = ssh.start(std::nullopt);
    // The host question comes before the lack of a key is noticed, so it must be answered even in
    // a job that can't sign in.
    ssh.trust_host(no_key);
    EXPECT_EQ(ssh.app.wait_for_final(no_key).dump(),
              R"({"kind":"failed","error":"fetch failed: no SSH key configured for this fetch"})");
    EXPECT_NE(read_file(ssh.app.state().known_hosts_path).find(ssh.sshd.host_key("ed25519").key),
              std::string::npos);

    SshAgent agent;
    agent.add(ssh.sshd.client_key());
    // The variable holds for the whole process, so it is set before the job starts and kept until
    // the job's final event.
    setenv("SSH_AUTH_SOCK", agent.socket().c_str(), 1);
    // The agent wins over a key path that does not even exist.
    std::string id = ssh.start((ssh.app.data() / "no-such-key").string(), true);
    Json done = ssh.app.wait_for_final(id);
    // Cleared before the ASSERT below, which could leave the test early and pass the agent's
    // socket on to later tests.
    unsetenv("SSH_AUTH_SOCK");
    ASSERT_EQ(done["kind"], "done") << done.dump();
    // With the agent no key path enters the command, so the GIT_SSH_COMMAND prefix is absent.
    EXPECT_EQ(done["commands"], Json::array({"git fetch origin"}));
}

TEST(FetchJobOverSsh, SaysTheServerRefusedTheKeyWithoutAsking) {
    SshFixture ssh;
    // libssh2 signs with SHA-1 RSA only, which OpenSSH 9 refuses.
    auto rsa = ssh.app.data() / "rsa_key";
    make_ssh_key(rsa, "rsa");
    // The key is authorized, so the refusal can't come from an unknown key.
    ssh.sshd.authorize(rsa.string() + ".pub");
    std::string id = ssh.start(rsa.string());
    ssh.trust_host(id);
    Json failed = ssh.app.wait_for_final(id);
    ASSERT_EQ(failed["kind"], "failed") << failed.dump();
    EXPECT_EQ(failed["error"],
              "fetch failed: the server refused the key " + rsa.string() + " for " + ssh.sshd.user());
    // The single question is the one about the host: a refused key leads straight to the failure,
    // with no passphrase asked.
    EXPECT_EQ(ssh.event_kinds(id), (std::vector<std::string>{"progress", "question", "failed"}));

    // A key the server does not know at all.
    auto stranger = ssh.app.data() / "stranger_key";
    make_ssh_key(stranger, "ed25519");
    std::string again = ssh.start(stranger.string());
    // The first job trusted the host, so this one reaches its end without an answer.
    EXPECT_EQ(ssh.app.wait_for_final(again)["error"],
              "fetch failed: the server refused the key " + stranger.string() + " for " + ssh.sshd.user());
}

}  // namespace
}  // namespace morvik::test
