// Reading configuration from the environment as git 2.39 does.
#include "git/filters/config_environment.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cstdlib>

namespace morvik::git {
namespace {

// Turns the configuration variables git reads from the environment into one ordered list of pairs.
// The counted variables are read first and GIT_CONFIG_PARAMETERS after them, both through
// add_pair, which stores each key in canonical form; find_pair then searches from the back, so a
// later pair overrides an earlier one. The first malformed item ends the reading with an error, so
// the caller gets the whole list or none of it.
std::optional<std::string> environment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
}

// git's canonical form of a key: the section and the name lower-cased, the subsection between
// them kept; none for a key git refuses.
std::optional<std::string> canonical_key(const std::string& key) {
    // The first dot ends the section and the last one starts the name, so a subsection may hold
    // dots: remote.My.Host.URL becomes remote.My.Host.url.
    const auto first = key.find('.');
    const auto last = key.rfind('.');
    if (first == std::string::npos || first == 0 || last + 1 >= key.size()) return std::nullopt;
    std::string out = key;
    for (std::size_t at = 0; at < first; ++at) {
        if (!is_name_char(key[at])) return std::nullopt;
        out[at] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[at])));
    }
    // The name must begin with a letter, while the section may begin with a digit or a dash.
    if (!std::isalpha(static_cast<unsigned char>(key[last + 1]))) return std::nullopt;
    for (std::size_t at = last + 1; at < key.size(); ++at) {
        if (!is_name_char(key[at])) return std::nullopt;
        out[at] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[at])));
    }
    // Only a subsection can hold a newline by now, as the loops refused it elsewhere. When there
    // is none, find gives npos, which is never less than last.
    if (first != last && key.find('\n', first) < last) return std::nullopt;
    return out;
}

Status add_pair(std::vector<ConfigPair>& pairs, const std::string& key, std::optional<std::string> value) {
    auto canonical = canonical_key(key);
    if (!canonical) return fail(fmt::format("invalid key: {}", key));
    pairs.push_back({std::move(*canonical), std::move(value)});
    return {};
}

Status add_counted(std::vector<ConfigPair>& pairs) {
    auto count_text = environment("GIT_CONFIG_COUNT");
    if (!count_text) return {};
    char* end = nullptr;
    const unsigned long count = std::strtoul(count_text->c_str(), &end, 10);
    // The whole text must be the number: "2x" stops at the x and is refused. An empty text counts
    // as 0, and "-1" wraps to a huge value that the limit refuses.
    if (*end != '\0' || count > 100000) return fail("bogus count in GIT_CONFIG_COUNT");
    for (unsigned long n = 0; n < count; ++n) {
        auto key = environment(fmt::format("GIT_CONFIG_KEY_{}", n));
        if (!key) return fail(fmt::format("missing config key GIT_CONFIG_KEY_{}", n));
        auto value = environment(fmt::format("GIT_CONFIG_VALUE_{}", n));
        // Only an unset variable is missing; one set to nothing gives an empty string, which is
        // not the same as no value.
        if (!value) return fail(fmt::format("missing config value GIT_CONFIG_VALUE_{}", n));
        if (auto added = add_pair(pairs, *key, std::move(*value)); !added) return added;
    }
    return {};
}

// One single-quoted word of the shell form git writes ('a'\''b' is a'b), from `at`; none when
// it is not one. `at` ends past it.
std::optional<std::string> quoted_word(const std::string& text, std::size_t& at) {
    if (at >= text.size() || text[at] != '\'') return std::nullopt;
    std::string word;
    for (++at;;) {
        if (at >= text.size()) return std::nullopt;
        const char c = text[at++];
        if (c != '\'') {
            word += c;
            continue;
        }
        // A closing quote followed by an escaped quote or exclamation mark and a new opening quote
        // continues the word. In 'a'\''b' the quote after a is read, the three characters after it
        // add one quote, and reading goes on at b.
        if (at + 2 < text.size() && text[at] == '\\' && (text[at + 1] == '\'' || text[at + 1] == '!') &&
            text[at + 2] == '\'') {
            word += text[at + 1];
            at += 3;
            continue;
        }
        return word;
    }
}

bool is_space(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

Status add_parameters(std::vector<ConfigPair>& pairs) {
    auto text = environment("GIT_CONFIG_PARAMETERS");
    if (!text) return {};
    const Status bogus = fail("bogus format in GIT_CONFIG_PARAMETERS");
    std::size_t at = 0;
    while (at < text->size() && is_space((*text)[at])) ++at;
    while (at < text->size()) {
        auto key = quoted_word(*text, at);
        if (!key) return bogus;
        if (at >= text->size() || is_space((*text)[at])) {
            // The old form, 'key=value'.
            const auto equals = key->find('=');
            // Split at the first equals sign: 'a.b=c=d' gives the key a.b and the value c=d, and
            // 'a.b' alone has no value.
            std::optional<std::string> value;
            if (equals != std::string::npos) value = key->substr(equals + 1);
            if (auto added = add_pair(pairs, key->substr(0, equals), std::move(value)); !added) return added;
        } else if ((*text)[at] == '=') {
            ++at;
            // In the 'key'='value' form the key is quoted apart, so it may hold an equals sign
            // itself. Nothing after the equals sign leaves the pair without a value, while ''
            // gives an empty one.
            std::optional<std::string> value;
            if (at < text->size() && (*text)[at] == '\'') {
                value = quoted_word(*text, at);
                if (!value || (at < text->size() && !is_space((*text)[at]))) return bogus;
            } else if (at < text->size() && !is_space((*text)[at])) {
                return bogus;
            }
            if (auto added = add_pair(pairs, *key, std::move(value)); !added) return added;
        } else {
            return bogus;
        }
        while (at < text->size() && is_space((*text)[at])) ++at;
    }
    return {};
}

}  // namespace

Result<std::vector<ConfigPair>> environment_config() {
    std::vector<ConfigPair> pairs;
    if (auto added = add_counted(pairs); !added) return fail(added.error());
    if (auto added = add_parameters(pairs); !added) return fail(added.error());
    return pairs;
}

// The outer optional tells whether the key is there, the inner one whether it has a value, so
// callers must test both. The key is compared exactly and must already be in canonical form.
std::optional<std::optional<std::string>> find_pair(const std::vector<ConfigPair>& pairs,
                                                    const std::string& key) {
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair)
        if (pair->key == key) return pair->value;
    return std::nullopt;
}

}  // namespace morvik::git
