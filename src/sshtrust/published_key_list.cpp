// Reading published key lines and the metadata document.
#include "sshtrust/published_key_list.hpp"

#include <fmt/format.h>

#include "core/json_record.hpp"
#include "core/unicode_text.hpp"

namespace morvik::sshtrust {
namespace {

// Extracts key type and key text pairs from two kinds of published list. read_key_lines takes
// plain text line by line and skips what does not fit, while read_meta_keys first needs a
// well-formed JSON object and reports an error otherwise. Both split lines with words_of and
// accept a type word only through is_key_type_word. Key texts are copied as they stand, without
// checking their Base64.
struct Meta {
    std::vector<std::string> ssh_keys;
};

// ssh_keys has no default, so a document without it is an error rather than an empty list.
constexpr auto json_shape(json::Tag<Meta>) {
    return json::record<Meta>("Meta", json::field("ssh_keys", &Meta::ssh_keys));
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The words are views into text, which must outlive them.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        // After trailing blanks both loops stop at the end with i equal to start, and no empty
        // word is added.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// One item of a line's comma-separated host list names the host exactly, or in brackets.
bool names_host(std::string_view item, std::string_view host) {
    if (item == host) return true;
    if (!item.starts_with('[')) return false;
    item.remove_prefix(1);
    // "[host]:2222" is cut to "host", so the port plays no part in the match. Without a closing
    // bracket the whole rest is compared.
    return item.substr(0, item.find(']')) == host;
}

bool host_list_names(std::string_view list, std::string_view host) {
    for (std::size_t start = 0;;) {
        std::size_t comma = list.find(',', start);
        // For the last item comma is npos, and substr clamps the huge count to what is left: "a,b"
        // gives "a", then "b".
        if (names_host(list.substr(start, comma - start), host)) return true;
        if (comma == std::string_view::npos) return false;
        start = comma + 1;
    }
}

}  // namespace

bool is_key_type_word(std::string_view word) {
    return (word.starts_with("ssh-") && word.size() >= 4) ||
           (word.starts_with("ecdsa-sha2-") && word.size() >= 11) ||
           (word.starts_with("sk-") && word.size() >= 3);
}

std::vector<PublishedKeyEntry> read_key_lines(std::string_view text, std::string_view host) {
    std::vector<PublishedKeyEntry> entries;
    // The bound includes text.size() so that the loop also ends cleanly after a final newline: for
    // "a\n" start goes 0, 2, 3, and the empty line at 2 is skipped.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        // Trimming comes before the empty check because words[0] below needs at least one word.
        // The string must live through the iteration, as words points into it.
        const std::string line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.starts_with('#')) continue;
        auto words = words_of(line);
        // A line that opens with a key type names no host, so it counts for whichever host was
        // asked about.
        if (is_key_type_word(words[0])) {
            if (words.size() >= 2) entries.push_back({std::string(words[0]), std::string(words[1])});
        } else if (host_list_names(words[0], host) && words.size() >= 3 && is_key_type_word(words[1])) {
            // With a host list in front everything shifts by one: in "host ssh-ed25519 KEY" the
            // type is word 1 and the key word 2.
            entries.push_back({std::string(words[1]), std::string(words[2])});
        }
    }
    return entries;
}

Result<std::vector<PublishedKeyEntry>> read_meta_keys(std::string_view text) {
    auto unreadable = [](const std::string& cause) {
        return fail(fmt::format("GitHub's list is unreadable ({})", cause));
    };
    auto value = json::parse_json(text);
    if (!value) return unreadable(value.error());
    // The document is an object; the record reader alone would also take a positional array.
    if (!value->is_object())
        return unreadable(json::invalid_type(*value, "struct Meta", json::Context{false}).text());
    auto meta = json::decode<Meta>(*value);
    if (!meta) return unreadable(meta.error());
    std::vector<PublishedKeyEntry> entries;
    // A list item without a type word and a key is passed over, not reported; words after the key
    // are ignored.
    for (const auto& line : meta->ssh_keys) {
        auto words = words_of(line);
        if (words.size() >= 2 && is_key_type_word(words[0]))
            entries.push_back({std::string(words[0]), std::string(words[1])});
    }
    return entries;
}

}  // namespace morvik::sshtrust
