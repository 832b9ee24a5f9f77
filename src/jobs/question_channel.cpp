#include "jobs/question_channel.hpp"

#include "core/unicode_text.hpp"
#include "jobs/publish_job_event.hpp"

namespace morvik::jobs {
namespace {

// Answers are not matched to questions: the next one in the queue is this question's.
std::optional<AnswerDto> ask(const QuestionChannel& channel, PeerJobQuestion question) {
    publish_job_event(*channel.app, channel.job_id, QuestionEvent{std::move(question)});
    if (channel.timeout) return channel.answers->receive_for(*channel.timeout);
    return channel.answers->receive();
}

}  // namespace

std::optional<std::string> ask_passphrase(const QuestionChannel& channel, const std::filesystem::path& key_path,
                                          std::uint32_t wrong) {
    PassphraseQuestion question{replace_invalid_utf8(key_path.native()), std::nullopt, std::nullopt};
    if (wrong > 0) {
        question.attempt = wrong + 1;
        question.attempts = passphrase_attempts;
    }
    auto answer = ask(channel, question);
    if (!answer) return std::nullopt;
    if (auto* given = std::get_if<PassphraseAnswer>(&*answer)) return std::move(given->passphrase);
    return std::nullopt;
}

bool ask_job_question(const QuestionChannel& channel, const sshtrust::TrustQuestion& question) {
    auto answer = ask(channel, question);
    if (!answer) return false;
    const auto* trust = std::get_if<TrustHostAnswer>(&*answer);
    return trust && trust->trust;
}

sshtrust::JobQuestionAsker question_asker(QuestionChannel channel) {
    return [channel](const sshtrust::TrustQuestion& question) { return ask_job_question(channel, question); };
}

}  // namespace morvik::jobs
