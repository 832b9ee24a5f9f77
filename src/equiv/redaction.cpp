// Redaction of SSH key paths in texts that leave this machine's window (agents, fleet peers, activity log).
#include "equiv/redaction.hpp"

namespace morvik::equiv {
namespace {

constexpr std::string_view prefix_start = "GIT_SSH_COMMAND=";
constexpr std::string_view prefix_end = " -o IdentitiesOnly=yes";

template <class Json>
void redact_strings(Json& value) {
    if (value.is_string()) {
        auto& text = value.template get_ref<typename Json::string_t&>();
        if (text.find(prefix_start) != std::string::npos) text = redact_key_path(text);
    } else if (value.is_array() || value.is_object()) {
        // Iterating an object visits its values; the keys are never changed.
        for (auto& element : value) redact_strings(element);
    }
}

}  // namespace

std::string redact_key_path(std::string_view text) {
    std::string redacted;
    size_t at = 0;
    while (true) {
        size_t start = text.find(prefix_start, at);
        if (start == std::string_view::npos) break;
        size_t end = text.find(prefix_end, start);
        if (end == std::string_view::npos) break;
        redacted += text.substr(at, start - at);
        redacted += prefix_start;
        redacted += "'ssh -i [redacted]";
        at = end;
    }
    redacted += text.substr(at);
    return redacted;
}

void redact_json_strings(nlohmann::json& value) {
    redact_strings(value);
}

void redact_json_strings(nlohmann::ordered_json& value) {
    redact_strings(value);
}

}  // namespace morvik::equiv
