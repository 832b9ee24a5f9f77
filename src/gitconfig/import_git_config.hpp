// The import of the user's own git configuration: a proposal of settings, raw lines and refused
// entries that the settings screen offers with a tick box each. Nothing is changed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json_record.hpp"

namespace morvik::gitconfig {

// A [key, value] or [key, reason] pair; written as a two-element array.
struct TextPair {
    std::string first;
    std::string second;
    friend bool operator==(const TextPair&, const TextPair&) = default;
};

// A [setting name, lines] pair; written as a two-element array.
struct NamedList {
    std::string name;
    std::vector<std::string> entries;
    friend bool operator==(const NamedList&, const NamedList&) = default;
};

struct GitConfigImport {
    std::vector<std::string> read;  // every file read, in order
    std::vector<TextPair> values;   // [setting name, value] for choice and path settings
    std::vector<NamedList>
        lists;                  // [setting name, entries]: ignore, attributes, the rewrites, trusted folders
    std::vector<TextPair> raw;  // [key, value] carried over as raw lines
    std::vector<TextPair> refused;  // [key, reason]
    friend bool operator==(const GitConfigImport&, const GitConfigImport&) = default;
};

// Where the user's files are: USERPROFILE, else HOME, and XDG_CONFIG_HOME; an empty variable
// counts as not set.
struct ImportEnvironment {
    std::optional<std::string> userprofile;
    std::optional<std::string> home;
    std::optional<std::string> xdg_config_home;
};

// The process's variables, with the user's real home (program_home.hpp) as HOME.
ImportEnvironment import_environment();

// Reads the git XDG folder's `config`, then home's `.gitconfig`, then the ignore and attributes
// files they name (or the XDG folder's `ignore` and `attributes`). Never fails: what cannot be
// read is skipped. Choice values are lower-cased, paths are not. Entries holding a password in a
// URL are refused, never proposed: "{key} can't hold a password: Morvik never stores credentials",
// the password shown as "***".
GitConfigImport import_git_config(const ImportEnvironment& environment);

// The command's body: import_git_config of import_environment.
GitConfigImport import_git_config_preview();

}  // namespace morvik::gitconfig

namespace morvik::json {

template <>
struct Codec<gitconfig::TextPair> {
    static Decoded<gitconfig::TextPair> decode(const Value& v, Context c);
    static Value encode(const gitconfig::TextPair& pair);
};

template <>
struct Codec<gitconfig::NamedList> {
    static Decoded<gitconfig::NamedList> decode(const Value& v, Context c);
    static Value encode(const gitconfig::NamedList& list);
};

}  // namespace morvik::json

namespace morvik::gitconfig {

constexpr auto json_shape(json::Tag<GitConfigImport>) {
    using json::field;
    return json::record<GitConfigImport>(
        "GitConfigImport", field("read", &GitConfigImport::read), field("values", &GitConfigImport::values),
        field("lists", &GitConfigImport::lists), field("raw", &GitConfigImport::raw),
        field("refused", &GitConfigImport::refused));
}

}  // namespace morvik::gitconfig
