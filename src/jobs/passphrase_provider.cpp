/*
 * Builds passphrase sources as copyable function objects: one asks on every call, the other wraps
 * a source and remembers its answer.
 */
#include "jobs/passphrase_provider.hpp"

#include <memory>

namespace morvik::jobs {

PassphraseProvider asking_provider(QuestionChannel channel) {
    return [channel](const std::filesystem::path& key_path) { return ask_passphrase(channel, key_path); };
}

namespace {

// Calls come one after another on the job's thread: the cell needs no lock.
struct KeepingProvider {
    // Held by pointer because copying a std::function copies its target: what one copy learns or
    // forgets holds for the others.
    std::shared_ptr<std::optional<std::string>> kept;
    PassphraseProvider inner;

    std::optional<std::string> operator()(const std::filesystem::path& key_path) const {
        if (*kept) return *kept;
        auto given = inner(key_path);
        // An empty passphrase counts as given and is kept.
        if (given) *kept = given;
        return given;
    }
};

}  // namespace

PassphraseProvider keeping_provider(PassphraseProvider inner) {
    return KeepingProvider{std::make_shared<std::optional<std::string>>(), std::move(inner)};
}

void forget_kept_passphrase(PassphraseProvider& provider) {
    if (auto* keeping = provider.target<KeepingProvider>()) keeping->kept->reset();
}

}  // namespace morvik::jobs
