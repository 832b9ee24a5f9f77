// Providers of a key file's passphrase: asking the user, counting wrong ones.
#include "network/passphrase_provider.hpp"

#include <memory>

namespace morvik::network {

namespace {

// Counts the passphrases found wrong, so that the next question says so.
struct CountingProvider {
    PassphraseAsker ask;
    std::shared_ptr<std::uint32_t> wrong;

    std::optional<std::string> operator()(const std::filesystem::path& key_path) const {
        return ask(key_path, *wrong);
    }
};

// Calls come one after another on the job's thread: the cell needs no lock.
struct KeepingProvider {
    std::shared_ptr<std::optional<std::string>> remembered;
    PassphraseProvider inner;

    std::optional<std::string> operator()(const std::filesystem::path& key_path) const {
        if (*remembered) return *remembered;
        auto given = inner(key_path);
        if (given) *remembered = given;
        return given;
    }
};

}  // namespace

PassphraseProvider counting_provider(PassphraseAsker ask) {
    return CountingProvider{std::move(ask), std::make_shared<std::uint32_t>(0)};
}

PassphraseProvider keeping_provider(PassphraseProvider inner) {
    return KeepingProvider{std::make_shared<std::optional<std::string>>(), std::move(inner)};
}

void forget_remembered_passphrase(PassphraseProvider& provider) {
    if (auto* asking = provider.target<CountingProvider>()) ++*asking->wrong;
    if (auto* keeping = provider.target<KeepingProvider>()) {
        keeping->remembered->reset();
        forget_remembered_passphrase(keeping->inner);
    }
}

}  // namespace morvik::network
