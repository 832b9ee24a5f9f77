// Extending the script-src directive of the configured policy with the scripts' hashes.
#include "shell/content_security_policy.hpp"

#include <vector>

namespace morvik::shell {

namespace {

// For " a b " first is 1 and last is 3, so three characters remain. Text of blanks alone gives an
// empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The character after the name is checked so that longer names such as script-src-elem do not
// match.
bool is_script_src(std::string_view directive) {
    constexpr std::string_view name = "script-src";
    return directive.starts_with(name) && (directive.size() == name.size() || directive[name.size()] == ' ');
}

// Splits at semicolons and drops empty parts: "a; ;b" gives "a" and "b". The strings are copies,
// which page_policy can then extend.
std::vector<std::string> directives_of(std::string_view policy) {
    std::vector<std::string> directives;
    while (!policy.empty()) {
        const auto end = policy.find(';');
        auto directive = trimmed(policy.substr(0, end));
        if (!directive.empty()) directives.emplace_back(directive);
        if (end == std::string_view::npos) break;
        policy.remove_prefix(end + 1);
    }
    return directives;
}

}  // namespace

std::string page_policy(std::string_view configured, std::span<const std::string_view> script_hashes,
                        std::span<const std::string_view> page_hashes) {
    auto directives = directives_of(configured);
    // Points into the vector, so it is taken after directives_of has filled it; adding a directive
    // later could move the strings and leave it dangling.
    std::string* script_src = nullptr;
    for (auto& directive : directives)
        if (is_script_src(directive)) script_src = &directive;
    if (!script_src) script_src = &directives.emplace_back("script-src");
    // Each hash brings its own leading space, so "script-src 'self'" plus one hash becomes
    // "script-src 'self' 'sha256-…'".
    for (const auto lists : {script_hashes, page_hashes})
        for (const auto hash : lists) (*script_src += ' ') += hash;

    std::string policy;
    for (const auto& directive : directives) {
        if (!policy.empty()) policy += "; ";
        policy += directive;
    }
    return policy;
}

}  // namespace morvik::shell
