// A clone of a bare remote, both made by the real git: the fixture of the snapshot, table and
// status tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {

class Clone {
public:
    // A bare remote whose main has `commits` commits (file{i}.txt), cloned into work/.
    explicit Clone(int commits = 1) {
        run_git(dir_.path(), {"init", "-q", "seed"});
        for (int i = 1; i <= commits; ++i) commit_file(dir_ / "seed", "file" + std::to_string(i) + ".txt");
        run_git(dir_.path(), {"clone", "-q", "--bare", "seed", "remote.git"});
        run_git(dir_.path(), {"clone", "-q", "remote.git", "work"});
    }

    std::filesystem::path work() const { return dir_ / "work"; }
    std::string path() const { return work().string(); }
    std::filesystem::path remote() const { return dir_ / "remote.git"; }
    std::filesystem::path folder(const std::string& name) const { return dir_ / name; }

    std::string git(const std::vector<std::string>& args) const { return run_git(work(), args); }
    std::string remote_git(const std::vector<std::string>& args) const { return run_git(remote(), args); }

    // Another bare repository with the clone's main in it, added to the clone as a remote and fetched.
    void add_remote(const std::string& name) const {
        auto bare = dir_ / (name + ".git");
        run_git(dir_.path(), {"init", "-q", "--bare", bare.string()});
        git({"push", "-q", bare.string(), "main"});
        git({"remote", "add", name, bare.string()});
        git({"fetch", "-q", name});
    }

    // A new branch checked out and pushed with its upstream set.
    void publish_branch(const std::string& name) const {
        git({"checkout", "-q", "-b", name});
        git({"push", "-q", "-u", "origin", name});
    }

    // The branch deleted on the server, then a fetch that prunes its remote-tracking branch.
    void prune_on_server(const std::string& name) const {
        remote_git({"branch", "-D", name});
        git({"fetch", "-q", "--prune", "origin"});
    }

    // A commit that adds a file in the work folder; its id.
    std::string commit(const std::string& name) const { return commit_file(work(), name); }

    std::string rev(const std::string& revision) const {
        auto id = git({"rev-parse", revision});
        id.pop_back();
        return id;
    }

    static std::string commit_file(const std::filesystem::path& repo, const std::string& name) {
        write_file(repo / name, name + "\n");
        run_git(repo, {"add", name});
        run_git(repo, {"commit", "-q", "-m", "add " + name});
        auto id = run_git(repo, {"rev-parse", "HEAD"});
        id.pop_back();
        return id;
    }

private:
    TempDir dir_;
};

}  // namespace morvik::test
