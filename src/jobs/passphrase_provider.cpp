#include "jobs/passphrase_provider.hpp"

#include <memory>

namespace morvik::jobs {

PassphraseProvider asking_provider(QuestionChannel channel) {
    return [channel](const std::filesystem::path& key_path) { return ask_passphrase(channel, key_path); };
}

PassphraseProvider keeping_provider(PassphraseProvider inner) {
    // Calls come one after another on the job's thread: the cell needs no lock.
    auto kept = std::make_shared<std::optional<std::string>>();
    return [kept,
            inner = std::move(inner)](const std::filesystem::path& key_path) -> std::optional<std::string> {
        if (*kept) return *kept;
        auto given = inner(key_path);
        if (given) *kept = given;
        return given;
    };
}

}  // namespace morvik::jobs
