// The answer of every changing operation: one line for the user and the equivalent git command lines.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/json_record.hpp"

namespace morvik::equiv {

struct Outcome {
    std::string message;                // a sentence in the past tense, or a refusal
    std::vector<std::string> commands;  // the equivalent command lines, in the order of the steps
};

// {"message": ..., "commands": [...]}, "message" first.
void to_json(nlohmann::ordered_json& json, const Outcome& outcome);

// The same form for command replies.
constexpr auto json_shape(json::Tag<Outcome>) {
    using json::field;
    return json::record<Outcome>("Outcome", field("message", &Outcome::message),
                                 field("commands", &Outcome::commands));
}

}  // namespace morvik::equiv
