// Asking a passphrase or a host-key question from a job's thread and waiting for the answer.
#include "jobs/question_channel.hpp"

#include "core/unicode_text.hpp"
#include "core/uuid.hpp"
#include "jobs/publish_job_event.hpp"

namespace morvik::jobs {
namespace {

// The question is open before its event goes out, so that an answer sent at once finds it.
std::optional<AnswerDto> ask(const QuestionChannel& channel, PeerJobQuestion question) {
    std::string question_id = new_uuid_v4();
    channel.answers->open_question(question_id);
    publish_job_event(*channel.app, channel.job_id,
                      QuestionEvent{std::move(question_id), std::move(question)});
    return channel.answers->receive(channel.timeout);
}

}  // namespace

std::optional<std::string> ask_passphrase(const QuestionChannel& channel,
                                          const std::filesystem::path& key_path, std::uint32_t wrong) {
    PassphraseQuestion question{replace_invalid_utf8(key_path.native()), std::nullopt, std::nullopt};
    if (wrong > 0) {
        question.attempt = wrong + 1;
        question.attempts = network::passphrase_attempts;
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

network::PassphraseProvider asking_provider(QuestionChannel channel) {
    return network::counting_provider([channel](const std::filesystem::path& key_path, std::uint32_t wrong) {
        return ask_passphrase(channel, key_path, wrong);
    });
}

}  // namespace morvik::jobs
