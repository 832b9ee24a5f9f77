// Where a key file's passphrase comes from when a network operation needs it: asked of the
// job's user, or kept from an earlier answer of the same job or operation.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "jobs/question_channel.hpp"

namespace morvik::jobs {

// The key file's path in, a passphrase or none out.
using PassphraseProvider = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// Asks on every call; copies share the count of wrong passphrases.
PassphraseProvider asking_provider(QuestionChannel channel);

// Answers a kept passphrase when it holds one (for whatever key path), else calls the inner
// provider and keeps what it gives; none is never kept, so the next call asks again. Copies
// share the one cell.
PassphraseProvider keeping_provider(PassphraseProvider inner);

// A passphrase that turned out wrong: a kept one is dropped, so that the next call asks again,
// and the next question says that the last one was wrong. Any other provider is left as it is.
void forget_kept_passphrase(PassphraseProvider& provider);

}  // namespace morvik::jobs
