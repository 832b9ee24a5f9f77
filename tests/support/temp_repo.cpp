/*
 * Builds git fixtures by running the git program and turning a non-zero exit into an exception.
 * Every git call goes through run_git, which pins identity, dates, language and configuration, so
 * the same steps give the same commits on different machines. A TempRepo holds the TempDir around
 * its repository, so the files last as long as the object.
 */
#include "support/temp_repo.hpp"

#include <sys/stat.h>

#include <stdexcept>

#include "support/run_program.hpp"

namespace morvik::test {

std::string run_git(const std::filesystem::path& cwd, const std::vector<std::string>& args) {
    // The -c settings stand before the subcommand, where git takes them as its own options. The
    // last one lets submodules be fetched from local paths.
    std::vector<std::string> argv{"git",
                                  "-c",
                                  "user.name=Test Author",
                                  "-c",
                                  "user.email=author@example.com",
                                  "-c",
                                  "init.defaultBranch=main",
                                  "-c",
                                  "protocol.file.allow=always"};
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions options;
    options.cwd = cwd;
    // With both dates fixed, a commit's id depends on its content, message and parents, not on the
    // clock.
    options.env = {{"GIT_CONFIG_NOSYSTEM", "1"},
                   {"GIT_CONFIG_GLOBAL", "/dev/null"},
                   {"GIT_AUTHOR_DATE", "2024-01-02T03:04:05Z"},
                   {"GIT_COMMITTER_DATE", "2024-01-02T03:04:05Z"},
                   {"LC_ALL", "C"}};
    ProgramRun run = run_program(argv, options);
    if (run.exit_code != 0) {
        std::string line;
        for (const auto& a : args) line += " " + a;
        throw std::runtime_error("git" + line + " failed: " + run.err + run.out);
    }
    return run.out;
}

TempRepo TempRepo::empty() {
    TempDir dir;
    auto path = dir.path() / "repo";
    std::filesystem::create_directories(path);
    run_git(path, {"init", "-q"});
    // Moving dir does not move the folder on disk, so path stays valid.
    return TempRepo{std::move(dir), path};
}

TempRepo TempRepo::bare() {
    TempDir dir;
    auto path = dir.path() / "remote.git";
    run_git(dir.path(), {"init", "-q", "--bare", path.string()});
    return TempRepo{std::move(dir), path};
}

TempRepo TempRepo::with_commits(int n) {
    TempRepo repo = empty();
    // Counts from 1: n = 2 commits file1.txt, then file2.txt; n = 0 leaves the branch without a
    // commit.
    for (int i = 1; i <= n; ++i) {
        repo.write("file" + std::to_string(i) + ".txt", "content " + std::to_string(i) + "\n");
        repo.commit_all("commit " + std::to_string(i));
    }
    return repo;
}

TempRepo TempRepo::with_fifo_ignore_files(int count) {
    // The commit comes before the FIFOs, since git add would itself wait on a FIFO named
    // .gitignore.
    TempRepo repo = with_commits(1);
    for (int i = 0; i < count; ++i) {
        // For count = 3 the folders are the repository's root, waiting1 and waiting2.
        const std::filesystem::path folder =
            i == 0 ? repo.path() : repo.path() / ("waiting" + std::to_string(i));
        std::filesystem::create_directories(folder);
        const std::filesystem::path ignore = folder / ".gitignore";
        if (::mkfifo(ignore.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make a FIFO at " + ignore.string());
    }
    return repo;
}

std::string TempRepo::git(const std::vector<std::string>& args) const {
    return run_git(path_, args);
}

void TempRepo::write(const std::string& relative, const std::string& content) const {
    write_file(path_ / relative, content);
}

std::string TempRepo::commit_all(const std::string& message) const {
    git({"add", "-A"});
    git({"commit", "-q", "--allow-empty", "-m", message});
    std::string id = git({"rev-parse", "HEAD"});
    // rev-parse ends its output with a newline, which would spoil comparisons of ids.
    if (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
}

}  // namespace morvik::test
