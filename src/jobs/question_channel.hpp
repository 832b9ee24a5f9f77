// How a job's network callbacks put a question to the user who started the job and wait for the
// answer: a question event, then the next answer from the job's answer channel.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app_handle.hpp"
#include "jobs/answer_channel.hpp"
#include "jobs/answer_dto.hpp"
#include "jobs/channel.hpp"
#include "network/passphrase_provider.hpp"
#include "sshtrust/host_key_check.hpp"

namespace morvik::jobs {

// Held by the askers of one job; the answer channel's receiving end stays the job thread's.
struct QuestionChannel {
    app::AppHandle* app = nullptr;
    std::string job_id;
    AnswerReceiver* answers = nullptr;
    // None for jobs of the window and the fleet, which wait as long as it takes.
    std::optional<std::chrono::milliseconds> timeout;
};

// Asks for the key's passphrase; `wrong` passphrases were given for it before, which the question
// then says. A passphrase answer gives its text (an empty one too); any other answer, a closed
// channel or the time-out give none.
std::optional<std::string> ask_passphrase(const QuestionChannel& channel,
                                          const std::filesystem::path& key_path, std::uint32_t wrong = 0);

// Asks whether to trust the host key; true only for a trust_host answer that says so.
bool ask_job_question(const QuestionChannel& channel, const sshtrust::TrustQuestion& question);

// A passphrase provider that asks on every call; copies share the count of wrong passphrases.
network::PassphraseProvider asking_provider(QuestionChannel channel);

// A JobQuestionAsker on the channel.
sshtrust::JobQuestionAsker question_asker(QuestionChannel channel);

}  // namespace morvik::jobs
