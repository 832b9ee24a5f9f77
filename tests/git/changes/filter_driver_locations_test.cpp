// A filter driver is found wherever git finds it: in files the user's and the repository's
// configuration include (under every condition git knows, with "~" as git expands it), and in
// the environment (GIT_CONFIG_COUNT, GIT_CONFIG_PARAMETERS). git on the same repository, with the
// same home and environment, is the oracle for the blob staged.
#include <git2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include "git/change_fixtures.hpp"
#include "git/changes/stage.hpp"
#include "git/opening/libgit2_init.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

using test::first_line;
using test::TempDir;

// Compares the blob id that git hash-object computes with the one stage() leaves in the index, for
// a driver configured in one place after another. A Location writes configuration files or answers
// variables, Environment installs those variables in this process and hands the same set to the
// git child, and ProgramGlobalFolder points libgit2's global level away from the scenario's home.
// The files must exist before the environment is switched, and both ids are taken while it is in
// force. Malformed variables are then expected to give an error and leave the file out of the
// index.
const std::string driver_section =
    "[filter \"rot\"]\n\tclean = tr a-zA-Z n-za-mN-ZA-M\n\tsmudge = tr a-zA-Z n-za-mN-ZA-M\n";

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // Appends, because .git/config already holds the remote that the hasconfig conditions match;
    // truncating it would lose both the remote and the repository's own settings.
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

// The variables set for the case, and those the program and git must not see from the machine.
class Environment {
public:
    explicit Environment(std::map<std::string, std::string> set) : set_(std::move(set)) {
        // A variable that a case sets must be in this list: the destructor restores only these
        // names, so another one would leak into later cases.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "GIT_CONFIG_GLOBAL", "GIT_CONFIG_NOSYSTEM",
                                 "GIT_CONFIG_COUNT", "GIT_CONFIG_KEY_0", "GIT_CONFIG_VALUE_0",
                                 "GIT_CONFIG_KEY_1", "GIT_CONFIG_VALUE_1", "GIT_CONFIG_PARAMETERS"}) {
            const char* old = std::getenv(name);
            // An unset variable is kept apart from an empty one, and the text is copied because
            // the pointer from getenv need not survive the change that follows.
            old_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            ::unsetenv(name);
        }
        for (const auto& [name, value] : set_) ::setenv(name.c_str(), value.c_str(), 1);
    }
    // Runs also when an ASSERT leaves the test early, so a failed case does not pass its HOME on
    // to the next test.
    ~Environment() {
        for (const auto& [name, value] : old_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // For git: the same variables, nothing else of the machine's configuration.
    test::RunOptions options(const fs::path& cwd) const {
        test::RunOptions options{.cwd = cwd, .env = set_, .unset_env = {}, .input = {}};
        // For the GIT_CONFIG_COUNT case seven of the ten names are set, so XDG_CONFIG_HOME,
        // GIT_CONFIG_GLOBAL and GIT_CONFIG_PARAMETERS are the ones to unset.
        for (const auto& [name, value] : old_)
            if (!set_.contains(name)) options.unset_env.push_back(name);
        return options;
    }

private:
    std::map<std::string, std::string> set_;
    std::map<std::string, std::optional<std::string>> old_;
};

// libgit2's global level in a folder of the program's own, as the program sets it: libgit2 then
// takes "~" for that folder, which must exist for it to read the user's files at all.
class ProgramGlobalFolder {
public:
    ProgramGlobalFolder() {
        ensure_libgit2_initialised();
        // libgit2 allocates the text of this buffer, so it is copied into old_ and then disposed
        // of.
        git_buf old = GIT_BUF_INIT;
        if (git_libgit2_opts(GIT_OPT_GET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, &old) == 0) old_ = old.ptr;
        git_buf_dispose(&old);
        git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, folder_.path().c_str());
    }
    ~ProgramGlobalFolder() {
        // The search path is state of the whole process. It is put back before folder_ is
        // destroyed, since members go after the destructor's body.
        git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, old_.c_str());
    }

private:
    TempDir folder_;
    std::string old_;
};

struct Location {
    std::string name;
    // Writes the files under the home and the repository; answers extra variables.
    std::function<std::map<std::string, std::string>(const fs::path& home, const fs::path& repo)> set_up;
};

const std::vector<Location>& locations() {
    static const std::vector<Location> all = {
        {"hasconfig in ~/.gitconfig",
         [](const fs::path& home, const fs::path&) {
             write(home / ".gitconfig",
                   "[includeIf \"hasconfig:remote.*.url:https://example.com/**\"]\n\tpath = filters.inc\n");
             write(home / "filters.inc", driver_section);
             return std::map<std::string, std::string>{};
         }},
        {"hasconfig in the repository's file",
         [](const fs::path& home, const fs::path& repo) {
             write(repo / ".git/config",
                   "[includeIf \"hasconfig:remote.*.url:**/team/*.git\"]\n\tpath = ~/team.inc\n");
             write(home / "team.inc", driver_section);
             return std::map<std::string, std::string>{};
         }},
        {"an include from ~",
         [](const fs::path& home, const fs::path&) {
             // This finds the file only if "~" means HOME; libgit2's own global folder holds no
             // conf/filters.inc.
             write(home / ".gitconfig", "[include]\n\tpath = ~/conf/filters.inc\n");
             write(home / "conf/filters.inc", driver_section);
             return std::map<std::string, std::string>{};
         }},
        {"gitdir from ~, nested",
         [](const fs::path& home, const fs::path&) {
             // git reads this file because XDG_CONFIG_HOME is unset. The trailing slash makes the
             // condition cover everything below ~/work, and so the repository's .git folder.
             write(home / ".config/git/config", "[includeIf \"gitdir:~/work/\"]\n\tpath = ~/work.inc\n");
             // The "/i" form ignores case, so WORK matches the folder work.
             write(home / "work.inc", "[includeIf \"gitdir/i:~/WORK/**\"]\n\tpath = nested.inc\n");
             write(home / "nested.inc", driver_section);
             return std::map<std::string, std::string>{};
         }},
        {"onbranch from ~",
         [](const fs::path& home, const fs::path&) {
             // "ma*" matches main as well as master, and the branch counts although it has no
             // commit yet.
             write(home / ".gitconfig", "[includeIf \"onbranch:ma*\"]\n\tpath = ~/branch.inc\n");
             write(home / "branch.inc", driver_section);
             return std::map<std::string, std::string>{};
         }},
        {"GIT_CONFIG_COUNT",
         [](const fs::path&, const fs::path&) {
             // Section and variable names ignore case, so "Filter.rot.Smudge" is
             // filter.rot.smudge; the middle part, "rot", is case-sensitive and keeps its
             // spelling.
             return std::map<std::string, std::string>{{"GIT_CONFIG_COUNT", "2"},
                                                       {"GIT_CONFIG_KEY_0", "filter.rot.clean"},
                                                       {"GIT_CONFIG_VALUE_0", "tr a-zA-Z n-za-mN-ZA-M"},
                                                       {"GIT_CONFIG_KEY_1", "Filter.rot.Smudge"},
                                                       {"GIT_CONFIG_VALUE_1", "tr a-zA-Z n-za-mN-ZA-M"}};
         }},
        {"GIT_CONFIG_PARAMETERS",
         [](const fs::path&, const fs::path&) {
             // Uses both spellings git accepts: key and value quoted apart, and the older form
             // with one pair of quotes around both.
             return std::map<std::string, std::string>{
                 {"GIT_CONFIG_PARAMETERS",
                  "'filter.rot.clean'='tr a-zA-Z n-za-mN-ZA-M' 'filter.rot.smudge=cat'"}};
         }},
    };
    return all;
}

TEST(FilterDriverLocations, EveryDriverGitFindsIsFound) {
    ProgramGlobalFolder global;
    for (const auto& location : locations()) {
        SCOPED_TRACE(location.name);
        TempDir dir;
        const fs::path home = dir.path() / "home";
        // Lies below home/work so that the gitdir conditions match.
        const fs::path repo = home / "work" / "repo";
        fs::create_directories(repo);
        test::run_git(repo, {"init", "-q"});
        test::run_git(repo, {"remote", "add", "origin", "https://example.com/team/repo.git"});
        write(repo / ".gitattributes", "*.r13 filter=rot\n");
        write(repo / "secret.r13", "alpha\n");
        auto extra = location.set_up(home, repo);
        extra["HOME"] = home.string();
        extra["GIT_CONFIG_NOSYSTEM"] = "1";
        Environment environment(extra);
        // --path makes git choose the attributes, and so the filter, as for that path, and no
        // object is written.
        auto git = test::run_program({"git", "hash-object", "--path=secret.r13", "secret.r13"},
                                     environment.options(repo));
        ASSERT_EQ(git.exit_code, 0) << git.err;
        // git found the driver: what it stores is not the plaintext.
        EXPECT_NE(first_line(git.out),
                  first_line(test::run_git(repo, {"hash-object", "--no-filters", "secret.r13"})));
        auto staged = stage(repo.string(), {".gitattributes", "secret.r13"}, no_clean_filter());
        ASSERT_TRUE(staged.has_value()) << staged.error();
        const std::string index = test::run_git(repo, {"ls-files", "-s", "secret.r13"});
        // A line starts with the mode and a space, "100644 ", which is 7 characters; the next 40
        // are the blob's id.
        EXPECT_EQ(index.substr(7, 40), first_line(git.out));
        // rot13 turns a, l, p, h, a into n, y, c, u, n.
        EXPECT_EQ(test::run_git(repo, {"cat-file", "blob", ":secret.r13"}), "nycun\n");
    }
}

// An environment git refuses to run with stages nothing under a driver.
TEST(FilterDriverLocations, AnEnvironmentGitRefusesStagesNothing) {
    auto repo = test::TempRepo::with_commits(1);
    repo.write(".gitattributes", "*.r13 filter=rot\n");
    repo.write("secret.r13", "alpha\n");
    // The cases walk through the ways to be malformed: a count that is no number, a count of 1
    // without its key, then with the key but no value, and a quote that is never closed.
    const struct {
        std::map<std::string, std::string> set;
        std::string error;
    } cases[] = {
        {{{"GIT_CONFIG_COUNT", "1x"}}, "bogus count in GIT_CONFIG_COUNT"},
        {{{"GIT_CONFIG_COUNT", "1"}}, "missing config key GIT_CONFIG_KEY_0"},
        {{{"GIT_CONFIG_COUNT", "1"}, {"GIT_CONFIG_KEY_0", "filter.rot.clean"}},
         "missing config value GIT_CONFIG_VALUE_0"},
        {{{"GIT_CONFIG_PARAMETERS", "'filter.rot.clean"}}, "bogus format in GIT_CONFIG_PARAMETERS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Environment environment(c.set);
        auto staged = stage(repo.path_text(), {".gitattributes", "secret.r13"}, no_clean_filter());
        ASSERT_FALSE(staged.has_value());
        EXPECT_NE(staged.error().find(c.error), std::string::npos) << staged.error();
    }
    // Runs after the last Environment is gone, as git itself would refuse to start under these
    // variables.
    EXPECT_EQ(repo.git({"ls-files", "secret.r13"}), "");
}

}  // namespace
}  // namespace morvik::git
