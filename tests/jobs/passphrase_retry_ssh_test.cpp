// A wrong passphrase over a real sshd: the clone asks again in the same job and goes on with the
// right one; three wrong ones, or a closed question, end it with a plain text and leave no folder.
#include <gtest/gtest.h>

#include "jobs/clone_job.hpp"
#include "jobs/job_registry.hpp"
#include "jobs/job_test_app.hpp"
#include "network/passphrase_provider.hpp"
#include "network/passphrase_retry.hpp"
#include "support/run_program.hpp"
#include "support/sshd_server.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = JobTestApp::Json;

struct EncryptedKeyFixture {
    SshdServer sshd{[] {
        SshdOptions options;
        options.host_key_types = {"ed25519"};
        return options;
    }()};
    TempRepo upstream = TempRepo::bare();
    TempDir target;
    JobTestApp app;
    std::filesystem::path key = app.data() / "locked_key";
    Json last_question;

    EncryptedKeyFixture() {
        TempRepo pusher = TempRepo::with_commits(2);
        pusher.git({"push", "-q", upstream.path_text(), "main"});
        const auto made =
            run_program({"ssh-keygen", "-q", "-t", "ed25519", "-N", "secret", "-C", "t", "-f", key.string()});
        if (made.exit_code != 0) throw std::runtime_error(made.err);
        sshd.authorize(key.string() + ".pub");
    }

    std::string clone_into(const std::string& dest) {
        auto id = jobs::spawn_clone_job(
            jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path, dest, key.string(), false},
            jobs::CloneRequest{sshd.url(upstream.path()), dest, false});
        if (!id) throw std::runtime_error(id.error());
        return *id;
    }

    // Answers the job's questions in order: the host's key once, then each passphrase given.
    void answer(const std::string& id, std::size_t& index, jobs::AnswerDto given, const std::string& kind) {
        Json event = app.wait_for_event(id, index++);
        ASSERT_EQ(event["kind"], "question") << event.dump();
        ASSERT_EQ(event["question"]["kind"], kind) << event.dump();
        last_question = event["question"];
        auto answered = app.state().jobs->answer_job(id, {std::nullopt, std::move(given)});
        ASSERT_TRUE(answered.has_value()) << answered.error();
    }
};

TEST(PassphraseRetryOverSsh, AWrongPassphraseIsAskedAgainInTheSameClone) {
    EncryptedKeyFixture fixture;
    const std::string dest = (fixture.target / "clone").string();
    const std::string id = fixture.clone_into(dest);
    std::size_t index = 1;
    fixture.answer(id, index, jobs::TrustHostAnswer{true}, "trust_host");
    fixture.answer(id, index, jobs::PassphraseAnswer{"wrong"}, "passphrase");
    fixture.answer(id, index, jobs::PassphraseAnswer{"secret"}, "passphrase");
    Json cloned = fixture.app.wait_for_final(id);
    ASSERT_EQ(cloned["kind"], "cloned") << cloned.dump();
    EXPECT_EQ(fixture.upstream.git({"rev-parse", "main"}), run_git(dest, {"rev-parse", "main"}));
    // The host was trusted in the first attempt and not asked about again.
    int questions = 0;
    for (const Json& event : fixture.app.events_of(id)) questions += event["kind"] == "question";
    EXPECT_EQ(questions, 3);
}

TEST(PassphraseRetryOverSsh, ThreeWrongPassphrasesOrAClosedQuestionEndTheCloneInPlainWords) {
    EncryptedKeyFixture fixture;
    const std::string dest = (fixture.target / "clone").string();
    const std::string id = fixture.clone_into(dest);
    std::size_t index = 1;
    fixture.answer(id, index, jobs::TrustHostAnswer{true}, "trust_host");
    for (int i = 0; i < network::passphrase_attempts; ++i) {
        fixture.answer(id, index, jobs::PassphraseAnswer{"wrong"}, "passphrase");
        // A question asked again says which attempt it is, so the window can say the last was wrong.
        Json expected = {{"kind", "passphrase"}, {"key_path", fixture.key.string()}};
        if (i > 0) expected.update({{"attempt", i + 1}, {"attempts", 3}});
        EXPECT_EQ(fixture.last_question, expected) << i;
    }
    EXPECT_EQ(fixture.app.wait_for_final(id).dump(),
              Json({{"kind", "failed"},
                    {"error", "clone failed: wrong passphrase for '" + fixture.key.string() +
                                  "' (asked 3 times). Nothing was cloned."}})
                  .dump());
    EXPECT_FALSE(std::filesystem::exists(dest));

    // Closing the question answers an empty passphrase: a cancel, not libssh2's words.
    const std::string closed = fixture.clone_into(dest);
    index = 1;
    fixture.answer(closed, index, jobs::PassphraseAnswer{""}, "passphrase");
    EXPECT_EQ(
        fixture.app.wait_for_final(closed).dump(),
        R"({"kind":"failed","error":"clone failed: cancelled: no passphrase given. Nothing was cloned."})");
    EXPECT_FALSE(std::filesystem::exists(dest));
}

TEST(KeepingProvider, ForgetsAPassphraseThatTurnedOutWrong) {
    int asked = 0;
    auto provider =
        network::keeping_provider([&](const std::filesystem::path&) { return std::to_string(++asked); });
    auto copy = provider;  // copies share the one cell
    EXPECT_EQ(provider("/k"), "1");
    EXPECT_EQ(copy("/k"), "1");
    network::forget_remembered_passphrase(copy);
    EXPECT_EQ(provider("/k"), "2");
    auto asking =
        network::PassphraseProvider([&](const std::filesystem::path&) { return std::to_string(++asked); });
    network::forget_remembered_passphrase(asking);  // keeps nothing: left as it is
    EXPECT_EQ(asking("/k"), "3");
}

}  // namespace
}  // namespace morvik::test
