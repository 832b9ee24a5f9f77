// Where a key file's passphrase comes from when a network operation needs it: a provider the
// caller gives (a job asks its user, see question_channel), or one remembered from an earlier answer of
// the same job or operation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace morvik::network {

// Attempts at a key's passphrase within one network operation.
inline constexpr int passphrase_attempts = 3;

// The key file's path in, a passphrase or none out.
using PassphraseProvider = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// Asks someone, told how many passphrases were found wrong for the operation before.
using PassphraseAsker =
    std::function<std::optional<std::string>(const std::filesystem::path&, std::uint32_t wrong)>;

// Asks on every call; copies share the count of wrong passphrases.
PassphraseProvider counting_provider(PassphraseAsker ask);

// Answers a remembered passphrase when it holds one (for whatever key path), else calls the inner
// provider and keeps what it gives; none is never remembered, so the next call asks again. Copies
// share the one cell.
PassphraseProvider keeping_provider(PassphraseProvider inner);

// A passphrase that turned out wrong: a remembered one is dropped, so that the next call asks again,
// and the next question says that the last one was wrong. Any other provider is left as it is.
void forget_remembered_passphrase(PassphraseProvider& provider);

}  // namespace morvik::network
