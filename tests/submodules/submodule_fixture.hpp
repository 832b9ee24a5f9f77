// Superprojects with local-path submodules, made by the real git.
#pragma once

#include <string>
#include <vector>

#include "support/temp_repo.hpp"

namespace morvik::submodules::test {

using morvik::test::TempRepo;

// git with local-path submodules allowed.
inline std::string sub_git(const TempRepo& repo, std::vector<std::string> args) {
    args.insert(args.begin(), {"-c", "protocol.file.allow=always"});
    return repo.git(args);
}

// top (one commit) with the submodules libs/core (outer, which has its own submodule vendor,
// set up) and plain (three commits), both in step and committed.
struct Superproject {
    TempRepo inner = TempRepo::with_commits(1);
    TempRepo outer = TempRepo::with_commits(1);
    TempRepo plain = TempRepo::with_commits(3);
    TempRepo top = TempRepo::with_commits(1);
    Superproject() {
        sub_git(outer, {"submodule", "add", "-q", inner.path_text(), "vendor"});
        outer.git({"commit", "-q", "-m", "vendor"});
        sub_git(top, {"submodule", "add", "-q", outer.path_text(), "libs/core"});
        sub_git(top, {"submodule", "add", "-q", plain.path_text(), "plain"});
        sub_git(top, {"submodule", "update", "-q", "--init", "--recursive"});
        top.git({"commit", "-q", "-m", "submodules"});
    }
    std::string in(const std::string& sub, std::vector<std::string> args) const {
        args.insert(args.begin(), {"-C", sub});
        return top.git(args);
    }
};

}  // namespace morvik::submodules::test
