// Repositories made by the real git in a temporary folder: fixtures and the oracle of tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace morvik::test {

class TempRepo {
public:
    // An empty repository whose first branch is "main".
    static TempRepo empty();
    // A repository with n commits on "main", each adding file{i}.txt.
    static TempRepo with_commits(int n);
    // A bare repository (a remote for clones).
    static TempRepo bare();
    // A repository with one commit whose .gitignore is a FIFO, and `count - 1` folders with one
    // each: every status of libgit2 opens them in turn and waits for a writer that never comes.
    // (The files an opening reads, HEAD's branch among them, are refused at once as FIFOs.)
    static TempRepo with_fifo_ignore_files(int count = 1);

    const std::filesystem::path& path() const { return path_; }
    std::string path_text() const { return path_.string(); }

    // Runs git -C path args...; throws with git's output when git fails.
    std::string git(const std::vector<std::string>& args) const;
    // Writes a file in the work folder (folders made as needed).
    void write(const std::string& relative, const std::string& content) const;
    // Adds everything and commits with the given message; answers the new commit id.
    std::string commit_all(const std::string& message) const;

private:
    TempRepo(TempDir dir, std::filesystem::path path) : dir_(std::move(dir)), path_(std::move(path)) {}
    TempDir dir_;
    std::filesystem::path path_;
};

// git run with a fixed identity and without the machine's or user's configuration.
std::string run_git(const std::filesystem::path& cwd, const std::vector<std::string>& args);

}  // namespace morvik::test
