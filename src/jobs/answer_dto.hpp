// The answer to a job's question: a key's passphrase, trust in a host key or not, or giving up.
#pragma once

#include <string>
#include <variant>

namespace morvik::jobs {

struct PassphraseAnswer {
    std::string passphrase;
};

struct TrustHostAnswer {
    bool trust = false;
};

struct CancelAnswer {};

using AnswerDto = std::variant<PassphraseAnswer, TrustHostAnswer, CancelAnswer>;

// The bare signal an agent's job waits for when the window adopts it.
struct AdoptionSignal {};

}  // namespace morvik::jobs
