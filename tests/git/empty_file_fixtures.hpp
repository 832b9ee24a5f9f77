// An empty work file under each kind of filter: libgit2 1.5.1 frees a static buffer, and the
// process aborts ("free(): invalid pointer"), when its diff reads a 0-byte work file through a
// non-empty filter list. The "-text", "binary" and driver kinds load no filter: controls.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/temp_repo.hpp"

namespace morvik::test {

struct FilterKind {
    std::string name;
    std::string attributes;  // .gitattributes, committed; empty for none
    std::vector<std::pair<std::string, std::string>> config;
    bool binary = false;  // git shows the file as binary
};

enum class EmptyFile { Untracked, Truncated };

struct EmptyFileCase {
    FilterKind kind;
    EmptyFile file;
    std::string path;  // the empty file: "new.txt" untracked, "t.txt" tracked and truncated
    std::string name() const {
        return kind.name + (file == EmptyFile::Untracked ? ", untracked" : ", truncated");
    }
};

inline std::vector<EmptyFileCase> empty_file_cases() {
    const FilterKind kinds[] = {
        {"eol=lf", "*.txt eol=lf\n", {}, false},
        {"text", "* text\n", {}, false},
        {"ident", "* ident\n", {}, false},
        {"autocrlf=input", "", {{"core.autocrlf", "input"}}, false},
        {"eol=lf, no diff", "* eol=lf -diff\n", {}, true},
        {"-text", "* -text\n", {}, false},
        {"binary", "* binary\n", {}, true},
        {"a binary diff driver", "* diff=opaque\n", {{"diff.opaque.binary", "true"}}, true},
    };
    std::vector<EmptyFileCase> cases;
    for (const auto& kind : kinds) {
        cases.push_back({kind, EmptyFile::Untracked, "new.txt"});
        cases.push_back({kind, EmptyFile::Truncated, "t.txt"});
    }
    return cases;
}

// One commit of "t.txt" (two lines) and "other.txt" under the case's filter, then the empty file.
inline TempRepo repo_with_empty_file(const EmptyFileCase& c) {
    auto repo = TempRepo::empty();
    for (const auto& [key, value] : c.kind.config) repo.git({"config", key, value});
    if (!c.kind.attributes.empty()) repo.write(".gitattributes", c.kind.attributes);
    repo.write("t.txt", "one\ntwo\n");
    repo.write("other.txt", "other\n");
    repo.commit_all("base");
    repo.write(c.path, "");
    return repo;
}

}  // namespace morvik::test
