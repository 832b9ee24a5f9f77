// Blanking secrets in the texts an activity entry stores.
#include "library/activity_redaction.hpp"

#include "core/url_password.hpp"
#include "equiv/redaction.hpp"

namespace morvik::library {

namespace {

void replace_every(std::string& text, std::string_view secret, std::string_view with) {
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + with.size()))
        text.replace(at, secret.size(), with);
}

}  // namespace

std::string redact_secrets(std::string_view text, const std::vector<std::string>& secrets) {
    std::string redacted = equiv::redact_key_path(text);
    for (const auto& secret : secrets)
        if (!secret.empty()) replace_every(redacted, secret, "[redacted]");
    // A token in a remote's address is as secret as a key file; the day files are plain text.
    return hide_url_passwords(redacted);
}

}  // namespace morvik::library
