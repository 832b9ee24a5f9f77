// The job events' JSON forms: the answers the window sends, and the envelopes it receives.
#include "jobs/job_event.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/json_nlohmann.hpp"
#include "core/json_reader.hpp"
#include "jobs/answer_dto.hpp"

namespace morvik::jobs {
namespace {

using Json = nlohmann::ordered_json;

// Chains the parser and the reader and passes on the error of whichever fails first, so the tables
// below can hold either kind of text. It drops the question id; tests that need it call
// `jobs::read_answer` themselves.
Result<AnswerDto> read_answer(const std::string& text) {
    auto value = json::parse_json(text);
    if (!value) return fail(value.error());
    auto read = jobs::read_answer(*value);
    if (!read) return fail(read.error());
    return read->answer;
}

// `ordered_json` keeps members in the order they were written, so comparing this list checks the
// order as well as the names.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

TEST(AnswerDtoReader, TakesTheThreeKindsAndIgnoresOtherMembers) {
    // An empty passphrase is an answer like another, not a missing one, and the unknown `note` is
    // passed over.
    auto passphrase = read_answer(R"({"kind":"passphrase","passphrase":"","note":"x"})");
    ASSERT_TRUE(passphrase.has_value()) << passphrase.error();
    EXPECT_EQ(std::get<PassphraseAnswer>(*passphrase).passphrase, "");
    // Here `kind` comes last: the reader must find it before it can judge the other members,
    // wherever it stands.
    auto trust = read_answer(R"({"trust":true,"kind":"trust_host"})");
    ASSERT_TRUE(trust.has_value()) << trust.error();
    EXPECT_TRUE(std::get<TrustHostAnswer>(*trust).trust);
    EXPECT_TRUE(std::holds_alternative<CancelAnswer>(read_answer(R"({"kind":"cancel"})").value()));
}

TEST(AnswerDtoReader, KeepsTheQuestionTheAnswerNames) {
    // A null id and an absent one both read as no question named.
    const struct {
        std::string text;
        std::optional<std::string> question;
    } cases[] = {
        {R"({"kind":"cancel","question_id":"q-1"})", "q-1"},
        {R"({"kind":"cancel","question_id":null})", std::nullopt},
        {R"({"kind":"cancel"})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = jobs::read_answer(json::parse_json(c.text).value());
        ASSERT_TRUE(read.has_value()) << read.error();
        EXPECT_EQ(read->question_id, c.question);
    }
    // A number is refused and not turned into the text "7".
    auto numbered = jobs::read_answer(json::parse_json(R"({"kind":"cancel","question_id":7})").value());
    ASSERT_FALSE(numbered.has_value());
    EXPECT_EQ(numbered.error(), "`question_id` must be a string");
}

TEST(AnswerDtoReader, RefusesWithTheReadersTexts) {
    // The first row has a valid `trust` but no `kind`, and the missing `kind` is what gets
    // reported. A repeated member is an error even though either value alone would do. The last
    // two rows are valid JSON but not objects, so they fail before any member is looked up.
    const struct {
        std::string text, error;
    } cases[] = {
        {R"({"trust":true})", "missing field `kind`"},
        {R"({"kind":"yes"})", "unknown variant `yes`, expected one of `passphrase`, `trust_host`, `cancel`"},
        {R"({"kind":"passphrase"})", "missing field `passphrase`"},
        {R"({"kind":"trust_host"})", "missing field `trust`"},
        {R"({"kind":"trust_host","trust":true,"trust":false})", "duplicate field `trust`"},
        {R"({"kind":"trust_host","trust":"yes"})", "invalid type: string \"yes\", expected a boolean"},
        {R"("cancel")", "invalid type: string \"cancel\", expected internally tagged enum AnswerDto"},
        {"null", "invalid type: null, expected internally tagged enum AnswerDto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = read_answer(c.text);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), c.error);
    }
}

// Gives each key the same time of trust and no value for the last member, so the tests vary only
// kind and fingerprint.
sshtrust::KeyView trusted_key(std::string kind, std::string fingerprint) {
    return sshtrust::KeyView{std::move(kind), std::move(fingerprint), 1700000000, sshtrust::HowYou{},
                             std::nullopt};
}

TEST(JobEnvelopeWriter, PutsTheSituationsMembersInTheQuestionItself) {
    sshtrust::TrustQuestion changed{
        "example.com", "ssh-ed25519", "SHA256:new",
        sshtrust::ChangedSituation{trusted_key("ssh-ed25519", "SHA256:old"), true},
        sshtrust::ConfirmationOff{}};
    // Encodes the full envelope, so the job id stands outside the event and the question is two
    // levels down.
    Json written = json::to_nlohmann(json::encode(JobEnvelope{"id-1", QuestionEvent{"question-1", changed}}));
    EXPECT_EQ(keys_of(written), (std::vector<std::string>{"job_id", "event"}));
    EXPECT_EQ(keys_of(written["event"]), (std::vector<std::string>{"kind", "question_id", "question"}));
    const Json& question = written["event"]["question"];
    // The situation's name is a plain string, and its members `old` and `was_replaced` stand
    // beside `host` instead of in an object of their own. Nesting them would change this list.
    EXPECT_EQ(keys_of(question),
              (std::vector<std::string>{"kind", "host", "key_type", "fingerprint", "situation", "old",
                                        "was_replaced", "confirmation"}));
    EXPECT_EQ(question["kind"], "trust_host");
    EXPECT_EQ(question["situation"], "changed");
    // `last_seen` is expected even though `trusted_key` leaves it without a value: the member is
    // written, not left out.
    EXPECT_EQ(keys_of(question["old"]),
              (std::vector<std::string>{"kind", "fingerprint", "trusted_at", "how", "last_seen"}));
    EXPECT_EQ(question["was_replaced"], true);
    EXPECT_EQ(question["confirmation"].dump(), R"({"state":"off"})");

    // The other situation brings a list of keys in place of one old key.
    sshtrust::TrustQuestion new_type{
        "example.com", "ssh-rsa", "SHA256:rsa",
        sshtrust::NewTypeSituation{
            {trusted_key("ssh-ed25519", "SHA256:a"), trusted_key("ecdsa-sha2-nistp256", "SHA256:b")}},
        sshtrust::NoList{}};
    // The question is encoded by itself this time, without event or envelope, so its members are
    // at the top.
    Json asked = json::to_nlohmann(json::encode(PeerJobQuestion{new_type}));
    EXPECT_EQ(asked["situation"], "new_type");
    ASSERT_EQ(asked["trusted"].size(), 2u);
    EXPECT_EQ(asked["trusted"][1]["fingerprint"], "SHA256:b");
    // Each entry of the list holds the key's members directly, not wrapped in a `key` object.
    EXPECT_FALSE(asked["trusted"][0].contains("key"));

    Json passphrase = json::to_nlohmann(json::encode(PeerJobQuestion{PassphraseQuestion{"/keys/id"}}));
    EXPECT_EQ(passphrase.dump(), R"({"kind":"passphrase","key_path":"/keys/id"})");
}

TEST(JobEnvelopeWriter, WritesTheFinalEventsMembersInOrder) {
    // Comparing the dumped text fixes names, order and values at once.
    Json failed = json::to_nlohmann(json::encode(JobEvent{FailedEvent{"fetch failed: x"}}));
    EXPECT_EQ(failed.dump(), R"({"kind":"failed","error":"fetch failed: x"})");
    // The snapshot is default-made, and only its place among the members is checked here.
    Json done = json::to_nlohmann(json::encode(
        JobEvent{DoneEvent{git::RepoSnapshot{}, network::FetchSummary{}, {"git fetch origin"}}}));
    EXPECT_EQ(keys_of(done), (std::vector<std::string>{"kind", "snapshot", "summary", "commands"}));
    // An empty summary still writes its zero and its empty lists, so a reader can rely on all four
    // members.
    EXPECT_EQ(done["summary"].dump(),
              R"({"new_commits":0,"updated_refs":[],"new_refs":[],"deleted_refs":[]})");
    // No commands gives `[]`, not a missing member.
    Json cloned = json::to_nlohmann(json::encode(JobEvent{ClonedEvent{"/dest/", "Cloned.", {}}}));
    EXPECT_EQ(cloned.dump(), R"({"kind":"cloned","path":"/dest/","message":"Cloned.","commands":[]})");
    Json checked = json::to_nlohmann(json::encode(
        JobEvent{CheckedEvent{git::RepoSnapshot{}, {{"backup", "could not reach backup: x"}}, {}}}));
    EXPECT_EQ(keys_of(checked), (std::vector<std::string>{"kind", "snapshot", "failures", "commands"}));
    EXPECT_EQ(checked["failures"].dump(), R"([{"remote":"backup","error":"could not reach backup: x"}])");
    // Progress leaves the job running, while a synced event ends it. JobTestApp makes the same
    // distinction from the JSON `kind`, so the two have to agree.
    EXPECT_FALSE(is_final(JobEvent{ProgressEvent{"Connecting…"}}));
    EXPECT_TRUE(is_final(JobEvent{SyncedEvent{}}));
}

}  // namespace
}  // namespace morvik::jobs
