// Laying out configuration entries the way libgit2's writer does.
#include "gitconfig/config_file_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "gitconfig/ascii_case.hpp"
#include "gitconfig/config_key.hpp"

namespace morvik::gitconfig {

namespace {

struct Variable {
    std::string name;  // as the entry spelt it
    std::string value;
};

// One header of the output with its lines. Sections and variables sit in vectors, so the text
// follows the order of first appearance, not the alphabet.
struct Section {
    std::string name;  // as the first entry of the section spelt it
    // None and a text are different sections: "[core]" never receives the variables of a "[core
    // "x"]" header.
    std::optional<std::string> subsection;
    std::vector<Variable> variables;
};

// Backslash escapes for the characters git's reader would otherwise take as syntax.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Quotes keep leading and trailing blanks and comment characters part of the value.
bool needs_quotes(std::string_view value) {
    // The empty test comes first because front() and back() need at least one character. It also
    // gives an empty value a visible form, a pair of quotes.
    return value.empty() || value.front() == ' ' || value.back() == ' ' ||
           value.find_first_of(";#") != std::string_view::npos;
}

std::string value_text(std::string_view value) {
    const char* quote = needs_quotes(value) ? "\"" : "";
    // Quoting is decided on the raw value, and inner quotes are escaped either way: a;b becomes
    // "a;b", while say "hi" gets no outer quotes and becomes say \"hi\".
    return fmt::format("{}{}{}", quote, escaped(value), quote);
}

// The reference points into `sections` and holds only until the next call, which may grow the
// vector and move its elements.
Section& section_for(std::vector<Section>& sections, const ConfigKeyParts& key) {
    auto same = [&](const Section& s) {
        const bool same_subsection = key.subsection ? s.subsection == *key.subsection : !s.subsection;
        return same_subsection && equal_ignoring_ascii_case(s.name, key.section);
    };
    if (auto found = std::find_if(sections.begin(), sections.end(), same); found != sections.end())
        return *found;
    // The key's parts are views into the entry's key, so the new section takes copies of its own.
    Section made{std::string(key.section), std::nullopt, {}};
    if (key.subsection) made.subsection = std::string(*key.subsection);
    return sections.emplace_back(std::move(made));
}

void apply(std::vector<Section>& sections, const ConfigEntry& entry) {
    auto key = split_config_key(entry.key);
    // The text builder has no way to report an error, so an entry whose key doesn't split leaves
    // no trace. That is why keys go through check_config_item_name first.
    if (!key) return;
    Section& section = section_for(sections, *key);
    auto& variables = section.variables;
    if (!entry.append) {
        auto same = [&](const Variable& v) { return equal_ignoring_ascii_case(v.name, key->name); };
        // Replacing in place keeps the variable's position in its section but takes the later
        // spelling of the name along with the later value.
        if (auto found = std::find_if(variables.begin(), variables.end(), same); found != variables.end()) {
            *found = {std::string(key->name), entry.value};
            return;
        }
    }
    // Reached by an appended entry, or by a set whose name the section lacks. Two appended
    // safe.directory entries give two directory lines under a single [safe] header.
    variables.push_back({std::string(key->name), entry.value});
}

}  // namespace

Status check_config_item_name(const std::string& key) {
    if (!split_config_key(key)) return fail(fmt::format("invalid config item name '{}'", key));
    return {};
}

// Grouping is finished before any text is written, so entries of one section need not be
// neighbours: core.a=1, url.x.b=2, core.a=3 give [core] with a = 3, then [url "x"] with b = 2.
std::string config_file_text(std::string_view start, const std::vector<ConfigEntry>& entries) {
    std::vector<Section> sections;
    for (const auto& entry : entries) apply(sections, entry);
    // `start` is copied as it is and never parsed. Its sections aren't joined with those of the
    // entries, and it has to end its own last line, as nothing is put between it and the first
    // header.
    std::string text{start};
    for (const auto& section : sections) {
        if (section.subsection)
            text += fmt::format("[{} \"{}\"]\n", section.name, escaped(*section.subsection));
        else
            text += fmt::format("[{}]\n", section.name);
        for (const auto& variable : section.variables)
            text += fmt::format("\t{} = {}\n", variable.name, value_text(variable.value));
    }
    return text;
}

}  // namespace morvik::gitconfig
