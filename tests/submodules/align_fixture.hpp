// A superproject top with the submodule app, which has its own submodule lib, each with a bare
// remote; `work` is top cloned with its submodules, the repository the tests align.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_repo.hpp"

namespace morvik::submodules::test {

using morvik::test::run_git;
using morvik::test::TempDir;
using morvik::test::TempRepo;

struct AlignFixture {
    TempDir dir;
    TempRepo lib = TempRepo::with_commits(2);
    TempRepo app = TempRepo::with_commits(1);
    TempRepo top = TempRepo::with_commits(1);
    std::filesystem::path work = dir / "work";

    AlignFixture() {
        publish(lib, "lib");
        run_git(app.path(), {"submodule", "add", "-q", url("lib"), "lib"});
        app.git({"commit", "-q", "-m", "lib"});
        publish(app, "app");
        run_git(top.path(), {"submodule", "add", "-q", url("app"), "app"});
        top.git({"commit", "-q", "-m", "app"});
        publish(top, "top");
        run_git(dir.path(), {"clone", "-q", "--recurse-submodules", url("top"), work.string()});
    }

    std::string url(const std::string& name) const { return "file://" + (dir / (name + ".git")).string(); }
    std::string remote(const std::string& name, std::vector<std::string> args) const {
        return run_git(dir / (name + ".git"), args);
    }
    // git in the work repository, or in one of its submodules.
    std::string in(const std::string& sub, const std::vector<std::string>& args) const {
        return run_git(sub.empty() ? work : work / sub, args);
    }
    std::string id(const std::string& sub, const std::string& revision) const {
        return in(sub, {"rev-parse", revision}).substr(0, 40);
    }
    // A new commit of lib on its server, fetched into the work copy; answers its id.
    std::string lib_commit_on_server() const {
        std::string made = lib.commit_all("lib moves");
        lib.git({"push", "-q", url("lib"), "main"});
        in("app/lib", {"fetch", "-q", "origin"});
        return made;
    }

private:
    void publish(const TempRepo& repo, const std::string& name) const {
        run_git(dir.path(), {"init", "-q", "--bare", (dir / (name + ".git")).string()});
        repo.git({"push", "-q", url(name), "main"});
    }
};

}  // namespace morvik::submodules::test
