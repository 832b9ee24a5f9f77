// The answer to a job's question: a key's passphrase, trust in a host key or not, or giving up.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::jobs {

struct PassphraseAnswer {
    std::string passphrase;
};

struct TrustHostAnswer {
    bool trust = false;
};

struct CancelAnswer {};

using AnswerDto = std::variant<PassphraseAnswer, TrustHostAnswer, CancelAnswer>;

// Read strictly by kind: the kind's required member must be there, other members are ignored.
constexpr auto json_shape(json::Tag<PassphraseAnswer>) {
    return json::record<PassphraseAnswer>("PassphraseAnswer",
                                          json::field("passphrase", &PassphraseAnswer::passphrase));
}
constexpr auto json_shape(json::Tag<TrustHostAnswer>) {
    return json::record<TrustHostAnswer>("TrustHostAnswer", json::field("trust", &TrustHostAnswer::trust));
}
constexpr auto json_shape(json::Tag<CancelAnswer>) {
    return json::record<CancelAnswer>("CancelAnswer");
}
constexpr auto json_shape(json::Tag<AnswerDto>) {
    return json::tagged<AnswerDto>("AnswerDto", "kind", {"passphrase", "trust_host", "cancel"});
}

// An answer with the question it answers: the `question_id` of the question's event, or none
// from a caller that names none (then it answers whatever question is open).
struct JobAnswer {
    std::optional<std::string> question_id;
    AnswerDto answer;
};

// The answer as the window or another machine sent it, read by the description above, with its
// `question_id` member when it has one; the reader's texts carry no place ("missing field `trust`").
inline Result<JobAnswer> read_answer(const json::Value& answer) {
    auto read = json::decode_value<AnswerDto>(answer, json::Context{false});
    if (!read) return fail(read.error().text());
    const json::Value* question = answer.find("question_id");
    if (!question || question->is_null()) return JobAnswer{std::nullopt, std::move(*read)};
    if (question->kind != json::Kind::String) return fail("`question_id` must be a string");
    return JobAnswer{question->text, std::move(*read)};
}

// The bare signal an agent's job waits for when the window adopts it.
struct AdoptionSignal {};

}  // namespace morvik::jobs
