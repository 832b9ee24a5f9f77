// Replaying equivalent command lines with git and reading a repository's state through git.
#include "support/replay.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "support/run_program.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;

// Shuts out the system's and the user's git configuration, and keeps git's messages untranslated,
// so that the text compared does not depend on the machine. HOME moves to a folder of the caller's
// choice.
std::map<std::string, std::string> git_environment(const fs::path& home) {
    return {{"GIT_CONFIG_NOSYSTEM", "1"},
            {"GIT_CONFIG_GLOBAL", "/dev/null"},
            {"HOME", home.string()},
            {"LC_ALL", "C"}};
}

// git's output, or its failure text: a state may hold an unborn HEAD.
std::string git_says(const fs::path& repo, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"git", "-C", repo.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions options;
    options.env = git_environment(repo);
    ProgramRun run = run_program(argv, options);
    // A failure becomes part of the text instead of an exception, so repo_state still gets its
    // other sections.
    if (run.exit_code != 0) return "(git failed: " + run.err + ")\n";
    return run.out;
}

// Describes links and regular files, one entry each: an executable run.sh holding "hi" becomes
// "run.sh file+x: hi". Folders get no entry of their own, so an empty one does not show.
std::string work_files(const fs::path& repo) {
    std::vector<std::string> lines;
    for (auto it = fs::recursive_directory_iterator(repo); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), repo);
        if (relative == ".git") {
            // Without this call the iterator would still descend into .git after the continue.
            // Only the top folder's .git matches, as the relative path of a nested one is longer.
            it.disable_recursion_pending();
            continue;
        }
        // Links come first because is_regular_file follows them: a link to a file would otherwise
        // be listed with its target's bytes.
        if (it->is_symlink()) {
            lines.push_back(relative.string() + " link -> " + fs::read_symlink(it->path()).string());
        } else if (it->is_regular_file()) {
            const bool exec =
                (fs::status(it->path()).permissions() & fs::perms::owner_exec) != fs::perms::none;
            lines.push_back(relative.string() + (exec ? " file+x: " : " file: ") + read_file(it->path()));
        }
    }
    // Directory iteration has no set order, so two equal trees could otherwise give different
    // texts.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

// Lists which of these files exist, by name only; their contents do not enter the state.
std::string operation_files(const fs::path& repo) {
    std::string out;
    for (const char* name : {"MERGE_HEAD", "MERGE_MSG", "CHERRY_PICK_HEAD", "REVERT_HEAD"})
        if (fs::exists(repo / ".git" / name)) out += std::string{name} + "\n";
    return out;
}

}  // namespace

std::string repo_state(const fs::path& repo) {
    const std::string commit_format =
        "%(refname) %(objecttype) tree=%(tree) parents=%(parent) "
        "author=%(authorname) <%(authoremail)> subject=%(subject)";
    // On a detached HEAD, symbolic-ref -q fails without a message, which shows here as "(git
    // failed: )" and so differs from a HEAD on a branch.
    return "refs:\n" + git_says(repo, {"for-each-ref", "--format=" + commit_format}) + "HEAD:\n" +
           git_says(repo, {"symbolic-ref", "-q", "HEAD"}) +
           git_says(repo, {"log", "-1", "--format=tree=%T parents=%P subject=%s", "HEAD"}) +
           "operation files:\n" + operation_files(repo) + "index:\n" + git_says(repo, {"ls-files", "-s"}) +
           "status:\n" + git_says(repo, {"status", "--porcelain=v2", "--untracked-files=all"}) +
           "work files:\n" + work_files(repo);
}

// dir_ is declared before copy_, so the temporary folder exists when copy_ is formed. The "copy"
// folder itself does not exist yet, which makes cp create it as the fixture's copy instead of
// placing the fixture inside it.
ReplayCopy::ReplayCopy(const fs::path& fixture) : fixture_(fixture), copy_(dir_ / "copy") {
    ProgramRun run = run_program({"cp", "-a", fixture.string(), copy_.string()});
    if (run.exit_code != 0) throw std::runtime_error("cp -a failed: " + run.err);
    // Objects the operation writes into the fixture are reachable from the copy, as the replayed
    // lines name them by id.
    write_file(copy_ / ".git" / "objects" / "info" / "alternates",
               (fixture_ / ".git" / "objects").string() + "\n");
}

std::string ReplayCopy::replay(const std::vector<std::string>& lines) const {
    // Each line gets a shell of its own, so a cd or a variable does not carry over to the next
    // line, while changes to the repository do. The first failing line ends the replay.
    for (const auto& line : lines) {
        RunOptions options;
        options.cwd = copy_;
        // HOME is the folder above the copy, so a file some program leaves there does not turn up
        // among the work files.
        options.env = git_environment(dir_.path());
        ProgramRun run = run_program({"/bin/sh", "-c", line}, options);
        if (run.exit_code != 0)
            throw std::runtime_error("replayed line failed: " + line + "\n" + run.err + run.out);
    }
    return repo_state(copy_);
}

}  // namespace morvik::test
