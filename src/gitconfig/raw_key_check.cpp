// The refused raw keys: what would read other files, carry identity or credentials, change the
// repository's shape, or has a setting of its own.
#include "gitconfig/raw_key_check.hpp"

#include <fmt/format.h>

#include <string>

#include "core/url_password.hpp"
#include "gitconfig/ascii_case.hpp"
#include "gitconfig/config_key.hpp"

namespace morvik::gitconfig {

namespace {

struct RefusedKey {
    std::string_view pattern;  // lower case: "section.", "section.*.name" or "section.name"
    std::string_view reason;
};

constexpr RefusedKey refused_keys[] = {
    {"include.", "it reads files from elsewhere again"},
    {"includeif.", "it reads files from elsewhere again"},
    {"init.templatedir", "it reads files from elsewhere again"},
    {"user.", "identity belongs to the profile"},
    {"core.sshcommand", "Morvik does its own SSH"},
    {"credential.", "Morvik never stores credentials"},
    {"http.*.extraheader", "Morvik never stores credentials"},
    {"http.extraheader", "Morvik never stores credentials"},
    {"core.hookspath", "hooks don't run in Morvik"},
    {"core.worktree", "the repository's shape, not a preference"},
    {"core.bare", "the repository's shape, not a preference"},
    {"safe.directory", "use Trusted folders, at the Morvik level"},
    {"core.excludesfile", "use the Ignore patterns setting"},
    {"core.attributesfile", "use the Attributes setting"},
    {"url.*.insteadof", "use the URL rewrites setting"},
    {"url.*.pushinsteadof", "use the URL rewrites for push setting"},
};

bool matches(std::string_view pattern, const ConfigKeyParts& parts) {
    auto section = ascii_lower(parts.section);
    if (pattern.ends_with('.')) return pattern.substr(0, pattern.size() - 1) == section;
    auto name = ascii_lower(parts.name);
    if (pattern.find(".*.") != std::string_view::npos)
        return parts.subsection && pattern == fmt::format("{}.*.{}", section, name);
    return !parts.subsection && pattern == fmt::format("{}.{}", section, name);
}

}  // namespace

Status check_raw_key(std::string_view key) {
    // The texts name the key; a password in it (url.https://user:TOKEN@host/.insteadOf) stays hidden.
    auto shown = hide_url_passwords(key);
    auto parts = split_config_key(key);
    if (!parts)
        return fail(fmt::format("“{}” is not a git key (section.key or section.subsection.key)", shown));
    for (const auto& refused : refused_keys)
        if (matches(refused.pattern, *parts))
            return fail(fmt::format("{} can't be set: {}", shown, refused.reason));
    return {};
}

}  // namespace morvik::gitconfig
