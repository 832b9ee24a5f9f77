// Filter drivers other than Git LFS run as git runs them, at every level of configuration: every
// operation that stages or writes files leaves the same bytes as git does on a twin repository,
// and a required driver that fails stops the operation with nothing changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "git/change_fixtures.hpp"
#include "git/changes/checkout.hpp"
#include "git/changes/discard.hpp"
#include "git/changes/pick_commit.hpp"
#include "git/changes/reset.hpp"
#include "git/changes/stage.hpp"
#include "git/opening/generated_config.hpp"
#include "git/stash_fixtures.hpp"
#include "git/stashes/stash.hpp"
#include "git/work_tree/working_changes.hpp"
#include "source_dir.hpp"
#include "support/replay.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

using test::first_line;
using test::read_file;
using test::ReplayCopy;
using test::repo_state;
using test::TempDir;
using test::TempRepo;

// Runs the operations that stage or write files against a filter driver and holds the outcome
// against git. filtered_repo builds a base, an Operation's before step changes a copy of it, a
// twin is copied from that, and the git lines that run answers are replayed on the twin, after
// which both states must match. UserHome holds HOME and the generated settings, which belong to
// the whole process, so it has to outlive the operations that read them. The remaining tests cover
// required drivers that fail, how often a filter process starts, and how working changes are read.
const std::string rot13 = "tr a-zA-Z n-za-mN-ZA-M";

// Callers append options with a leading space, such as " --refuse=smudge", so the text ends right
// after the script's name.
std::string process_script() {
    return std::string("/usr/bin/python3 ") + MORVIK_SOURCE_DIR + "/tests/support/rot13_filter.py";
}

// The marker keeps a missing file distinct from an empty one, while a file missing on both sides
// still compares equal.
std::string file_or_none(const std::filesystem::path& path) {
    return std::filesystem::exists(path) ? read_file(path) : "(none)";
}

// Tells where the driver is configured while the tested operation runs. For User and Program the
// repository's own configuration holds it only while git prepares the fixture or reads the result.
enum class Level { Repository, User, Program };

struct Driver {
    std::string name;
    Level level;
    std::vector<std::pair<std::string, std::string>> keys;  // after "filter.rot."
};

// The first entry must stay the plain rot13 commands in the repository, since other tests take it
// with front(). In the quoting case git puts a quoted path in place of %f, so "new r13.r13"
// reaches basename as one argument. In the percent case "%%" becomes "%", so "alpha" is stored as
// "%alpha". The failing commands are not required, so content is stored and written as it is.
const std::vector<Driver>& drivers() {
    static const std::vector<Driver> all = {
        {"commands in the repository", Level::Repository, {{"clean", rot13}, {"smudge", rot13}}},
        {"commands in ~/.gitconfig", Level::User, {{"clean", rot13}, {"smudge", rot13}}},
        {"a process in the repository", Level::Repository, {{"process", process_script()}}},
        {"a process in ~/.gitconfig", Level::User, {{"process", process_script()}}},
        {"commands in the program's settings", Level::Program, {{"clean", rot13}, {"smudge", rot13}}},
        {"commands quoting the path",
         Level::Repository,
         {{"clean", "sed \"s|^|[$(basename %f)]|\""}, {"smudge", "sed 's|^\\[[^]]*\\]||'"}}},
        {"commands with a literal percent",
         Level::Repository,
         {{"clean", "sed 's/^/%%/'"}, {"smudge", "sed 's/^%%//'"}}},
        {"failing commands, not required",
         Level::Repository,
         {{"clean", "exit 3"}, {"smudge", "cat >/dev/null; false"}}},
    };
    return all;
}

void configure(const std::filesystem::path& repo, const Driver& driver) {
    for (const auto& [key, value] : driver.keys) test::run_git(repo, {"config", "filter.rot." + key, value});
}

// HOME for the program's reading of the user's own files, and the program's generated settings,
// for as long as it lives.
class UserHome {
public:
    // The old HOME is read here, before the body replaces it. XDG_CONFIG_HOME is removed as well,
    // because it would lead to a second user-level file outside this folder.
    UserHome() : old_(std::getenv("HOME") ? std::getenv("HOME") : "") {
        ::setenv("HOME", dir_.path().c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
    }
    ~UserHome() {
        ::setenv("HOME", old_.c_str(), 1);
        // Takes back what set() installs for Level::Program, so that the next case does not
        // inherit it.
        replace_generated_config(std::nullopt);
    }
    void set(const Driver& driver) const {
        // git reads .gitconfig under HOME by itself. It does not look for the other name, so that
        // file takes effect only through the generated settings.
        const fs::path file =
            dir_.path() / (driver.level == Level::User ? ".gitconfig" : "program.over.gitconfig");
        std::ofstream out(file);
        // Values are written in double quotes, as an unquoted ";" or "#" would start a comment and
        // cut the command short.
        out << "[filter \"rot\"]\n";
        for (const auto& [key, value] : driver.keys)
            out << "\t" << key << " = \"" << escaped(value) << "\"\n";
        if (driver.level == Level::Program)
            replace_generated_config(GeneratedConfig{{std::nullopt, file}, {}, {}});
    }

private:
    // Inside a quoted value git's configuration syntax needs a backslash before a quote and before
    // a backslash: sed "x" is written as sed \"x\". configure() needs none of this, because git
    // config does its own quoting.
    static std::string escaped(const std::string& value) {
        std::string out;
        for (char c : value) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out;
    }
    TempDir dir_;
    std::string old_;
};

// main~1 holds the attributes, "secret.r13" and "plain.txt"; "other" changes the secret and adds
// "new r13.r13"; main changes plain.txt. git stores and writes every ".r13" file through the
// driver. For the user level the repository's own configuration ends without the driver.
TempRepo filtered_repo(const Driver& driver, const UserHome& home) {
    auto repo = TempRepo::empty();
    // The driver goes into the repository first whatever its level, so that the commits below
    // store filtered blobs.
    configure(repo.path(), driver);
    repo.write(".gitattributes", "*.r13 filter=rot\n");
    repo.write("secret.r13", "alpha\n");
    repo.write("empty.r13", "");
    repo.write("plain.txt", "one\n");
    repo.commit_all("start");
    repo.git({"switch", "-q", "-c", "other"});
    repo.write("secret.r13", "bravo\n");
    repo.write("new r13.r13", "charlie\n");
    repo.commit_all("other");
    repo.git({"switch", "-q", "main"});
    repo.write("plain.txt", "two\n");
    repo.commit_all("main");
    // From here on the driver can be found only at its own level. An operation that looked at
    // nothing but the repository's configuration would miss it.
    if (driver.level != Level::Repository) {
        repo.git({"config", "--remove-section", "filter.rot"});
        home.set(driver);
    }
    return repo;
}

// Replaces the content, in binary mode so that the bytes compared later are exactly these.
void write(const fs::path& repo, const std::string& file, const std::string& content) {
    std::ofstream(repo / file, std::ios::binary) << content;
}

std::string git(const fs::path& repo, const std::vector<std::string>& args) {
    return test::run_git(repo, args);
}

// A null before means that the operation starts from the fixture as committed, with main checked
// out. Since run answers its git lines, the same work can be replayed on a twin.
struct Operation {
    std::string name;
    std::function<void(const fs::path&)> before;  // changes made with git, before the twin is taken
    std::function<Result<std::vector<std::string>>(const fs::path&)> run;  // answers its git lines
};

// Reduces an Outcome to its command lines and passes an error on, so that the entries share one
// result type.
Result<std::vector<std::string>> lines_of(const Result<equiv::Outcome>& done) {
    if (!done) return fail(done.error());
    return done->commands;
}

std::string id_of(const fs::path& repo, const std::string& revision) {
    return first_line(git(repo, {"rev-parse", revision}));
}

// The names are also keys: operation_named() looks them up, and the comparison with git treats
// "stash save" specially. Renaming one means changing those places too.
const std::vector<Operation>& operations() {
    static const std::vector<Operation> all = {
        {"staging",
         [](const fs::path& r) {
             write(r, "secret.r13", "changed\n");
             write(r, "added.r13", "delta\n");
         },
         [](const fs::path& r) {
             return lines_of(stage(r.string(), {"secret.r13", "added.r13"}, no_clean_filter()));
         }},
        {"stash save", [](const fs::path& r) { write(r, "secret.r13", "changed\n"); },
         [](const fs::path& r) {
             return lines_of(stash(r.string(), "", StashUntracked::Included, "Ada", "ada@example.com"));
         }},
        {"stash pop",
         [](const fs::path& r) {
             // One tracked file and one untracked file go into the stash, and git makes it, so
             // popping is tested apart from the program's own saving.
             write(r, "secret.r13", "changed\n");
             write(r, "added.r13", "delta\n");
             git(r, {"stash", "push", "-q", "-u"});
         },
         [](const fs::path& r) { return lines_of(apply_stash(r.string(), 0, StashApply::Pop)); }},
        {"checkout", nullptr,
         [](const fs::path& r) -> Result<std::vector<std::string>> {
             auto done = checkout_target(r.string(), BranchTarget{"other"});
             if (!done) return fail(done.error());
             return done->commands;
         }},
        {"hard reset", nullptr,
         [](const fs::path& r) { return lines_of(reset_branch(r.string(), id_of(r, "other"), "hard")); }},
        {"discard", [](const fs::path& r) { write(r, "secret.r13", "changed\n"); },
         [](const fs::path& r) {
             return lines_of(discard_paths(r.string(), std::vector<std::string>{"secret.r13"}));
         }},
        {"discard of unstaged changes",
         [](const fs::path& r) {
             // Leaves three versions: "alpha" in HEAD, "staged" in the index and "changed" in the
             // work tree. Restoring from HEAD instead of the index would therefore show.
             write(r, "secret.r13", "staged\n");
             git(r, {"add", "secret.r13"});
             write(r, "secret.r13", "changed\n");
         },
         [](const fs::path& r) {
             return lines_of(discard_unstaged_paths(r.string(), std::vector<std::string>{"secret.r13"}));
         }},
        {"pick", nullptr,
         [](const fs::path& r) {
             // Applies without conflict, because main has changed only plain.txt since the two
             // branches parted.
             return lines_of(pick_commit(r.string(), id_of(r, "other"), "Ada", "ada@example.com"));
         }},
    };
    return all;
}

const Operation& operation_named(const std::string& name) {
    // The name must be one from operations(), as the result of the search is dereferenced without
    // a check.
    return *std::find_if(operations().begin(), operations().end(),
                         [&](const Operation& o) { return o.name == name; });
}

// The parameter is an index into drivers(), from which driver_case_name() also derives the test's
// name.
class EachDriver : public testing::TestWithParam<std::size_t> {};

TEST_P(EachDriver, EveryWriterLeavesTheBytesGitLeaves) {
    {
        const Driver& driver = drivers()[GetParam()];
        UserHome home;
        auto base = filtered_repo(driver, home);
        for (const auto& operation : operations()) {
            SCOPED_TRACE(driver.name + ", " + operation.name);
            ReplayCopy work(base.path());
            const fs::path& repo = work.path();
            // git makes the fixture's changes with the driver in force; its twin keeps it.
            if (driver.level != Level::Repository) configure(repo, driver);
            if (operation.before) operation.before(repo);
            // Removed before the operation, so that run has to find the driver in the user's file
            // or in the generated settings.
            if (driver.level != Level::Repository) git(repo, {"config", "--remove-section", "filter.rot"});
            // Copied only now, after the changes and the removal, so both copies start from the
            // same state.
            ReplayCopy twin(repo);
            auto lines = operation.run(repo);
            if (!lines) {
                ADD_FAILURE() << lines.error();
                // Goes on to the next operation, so one failure does not hide the results of the
                // others.
                continue;
            }
            // The twin needs the driver before the replay, whose git commands filter through it.
            // The first copy gets it too, so that git reads both results under the same
            // configuration.
            if (driver.level != Level::Repository) {
                configure(twin.path(), driver);
                configure(repo, driver);  // for git's reading of the result
            }
            EXPECT_EQ(test::without_side_commit_ids(twin.replay(*lines)),
                      test::without_side_commit_ids(repo_state(repo)));
            // Ids of side commits are left out of the comparison above, so the content of the
            // stash is compared here through its trees.
            if (operation.name == "stash save")
                EXPECT_EQ(test::side_trees(twin.path()), test::side_trees(repo));
            // Covers a changed file, a name with a space, an empty file and an added one. Where an
            // operation does not create a file, both sides answer "(none)".
            for (const char* file : {"secret.r13", "new r13.r13", "empty.r13", "added.r13"})
                EXPECT_EQ(file_or_none(repo / file), file_or_none(twin.path() / file)) << file;
        }
    }
}

// googletest allows no spaces or punctuation in these names, so "commands in ~/.gitconfig" becomes
// "commandsingitconfig". Driver names must still differ after that. The cast is needed because
// isalnum is undefined for negative values.
std::string driver_case_name(const testing::TestParamInfo<std::size_t>& info) {
    std::string name;
    for (char c : drivers()[info.param].name)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

// The range excludes its end, so a new entry in drivers() gets its own case without a change here.
INSTANTIATE_TEST_SUITE_P(FilterDrivers, EachDriver, testing::Range<std::size_t>(0, drivers().size()),
                         driver_case_name);

// A required driver whose smudge fails stops every writer before its first write, and one with
// no clean command stops staging and stashing, as git fails; nothing changes.
TEST(FilterDrivers, ARequiredDriverThatFailsChangesNothing) {
    UserHome home;
    auto base = filtered_repo(drivers().front(), home);
    // The keys are laid over the fixture's rot13 commands, and those not named stay in force: with
    // smudge set to "false", clean still works and the failure can only come from smudge. A
    // process takes precedence over both commands. An empty command counts as none, which a
    // required driver does not allow.
    const struct {
        std::string operation;
        std::vector<std::pair<std::string, std::string>> keys;
        std::string error;
    } cases[] = {
        {"checkout", {{"smudge", "false"}}, "smudge filter 'rot' failed"},
        {"hard reset", {{"smudge", "exit 1"}}, "smudge filter 'rot' failed"},
        {"discard", {{"smudge", "false"}}, "secret.r13: smudge filter 'rot' failed"},
        {"discard of unstaged changes", {{"smudge", "false"}}, "secret.r13: smudge filter 'rot' failed"},
        {"pick", {{"smudge", "false"}}, "smudge filter 'rot' failed"},
        {"checkout", {{"process", process_script() + " --refuse=smudge"}}, "smudge filter 'rot' failed"},
        {"stash save", {{"smudge", "false"}}, "secret.r13: smudge filter 'rot' failed"},
        {"stash pop", {{"smudge", "false"}}, "smudge filter 'rot' failed"},
        {"staging", {{"clean", "false"}}, "clean filter 'rot' failed"},
        {"stash save", {{"clean", "false"}}, "secret.r13: clean filter 'rot' failed"},
        {"staging", {{"clean", ""}, {"smudge", ""}}, "clean filter 'rot' failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation + " with " + c.keys.front().first + " '" + c.keys.front().second + "'");
        const Operation& operation = operation_named(c.operation);
        ReplayCopy work(base.path());
        const fs::path& repo = work.path();
        // Runs while the driver still works, since git's own stash push needs it to prepare "stash
        // pop".
        if (operation.before) operation.before(repo);
        for (const auto& [key, value] : c.keys) git(repo, {"config", "filter.rot." + key, value});
        git(repo, {"config", "filter.rot.required", "true"});
        // Taken after the configuration is changed, so that a difference can come only from the
        // operation.
        const std::string before = repo_state(repo);
        auto lines = operation.run(repo);
        ASSERT_FALSE(lines.has_value());
        // Looks for a part of the message, as some cases expect the file's name in front and
        // others leave it open.
        EXPECT_NE(lines.error().find(c.error), std::string::npos) << lines.error();
        EXPECT_EQ(repo_state(repo), before);
    }
}

// git starts a long-running filter once per command; so does every operation here, however many
// files it reads and writes.
TEST(FilterDrivers, ALongRunningFilterStartsOncePerOperation) {
    UserHome home;
    TempDir logs;
    const fs::path log = logs.path() / "starts";
    const Driver driver{"a process that counts its starts",
                        Level::Repository,
                        {{"process", process_script() + " --log=" + log.string()}}};
    auto repo = filtered_repo(driver, home);
    // Counts the lines logged since the last call and deletes the log, so the next count begins at
    // zero. Without a log the text is "(none)", which has no newline and counts as 0.
    auto starts = [&] {
        const std::string text = file_or_none(log);
        fs::remove(log);
        return std::count(text.begin(), text.end(), '\n');
    };
    // Throws away the starts that git caused while building the fixture.
    starts();
    // The cases share one repository and depend on their order: the checkout brings in "new
    // r13.r13", staging then changes it with two other files, and the reset takes the branch
    // "other" back to main's commit.
    const struct {
        std::string name;
        std::function<Result<std::vector<std::string>>()> run;
    } cases[] = {
        {"checkout", [&] { return operation_named("checkout").run(repo.path()); }},
        {"staging",
         [&] {
             repo.write("secret.r13", "changed\n");
             repo.write("new r13.r13", "changed too\n");
             repo.write("added.r13", "delta\n");
             return lines_of(
                 stage(repo.path_text(), {"secret.r13", "new r13.r13", "added.r13"}, no_clean_filter()));
         }},
        {"hard reset",
         [&] { return lines_of(reset_branch(repo.path_text(), id_of(repo.path(), "main"), "hard")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto done = c.run();
        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_EQ(starts(), 1);
    }
}

// Without "required" a failing command leaves the content as it is, and an empty file through a
// driver reads as git reads it.
TEST(FilterDrivers, WorkingChangesReadFilesThroughTheDriver) {
    UserHome home;
    auto repo = filtered_repo(drivers().front(), home);
    // Rewritten with the same empty content, so it must not be listed, unlike the two files
    // emptied below.
    repo.write("empty.r13", "");
    repo.write("secret.r13", "");
    repo.write("plain.txt", "");
    auto changes = working_changes(repo.path_text());
    ASSERT_TRUE(changes.has_value()) << changes.error();
    std::vector<std::string> paths;
    for (const auto& change : changes->unstaged) paths.push_back(change.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"plain.txt", "secret.r13"}));
    EXPECT_EQ(repo.git({"status", "--porcelain"}), " M plain.txt\n M secret.r13\n");
}

// libgit2 1.5.1 aborts when a diff reads a file whose filtered content is empty: a driver that
// empties a changed file leaves the changes readable, and the file listed as git lists it.
TEST(FilterDrivers, ADriverThatEmptiesAFileLeavesTheChangesReadable) {
    auto repo = TempRepo::with_commits(1);
    repo.write(".gitattributes", "*.c filter=strip\n");
    // Committed before the driver has a command, so the blob keeps the line that the filter would
    // delete.
    repo.write("a.c", "# kept\n");
    repo.commit_all("a");
    repo.git({"config", "filter.strip.clean", "sed '/^#/d'"});
    // sed deletes the only line, so the filtered content is empty and differs from the blob.
    repo.write("a.c", "# changed\n");
    auto changes = working_changes(repo.path_text());
    ASSERT_TRUE(changes.has_value()) << changes.error();
    ASSERT_EQ(changes->unstaged.size(), 1u);
    EXPECT_EQ(changes->unstaged.front().path, "a.c");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), " M a.c\n");
}

}  // namespace
}  // namespace morvik::git

namespace morvik::git {
namespace {

// git lists an untracked file without filtering it: a required driver that cannot run, or any
// other, is not started for it by a read of the changes.
TEST(FilterDrivers, UntrackedFilesAreListedWithoutTheirDriver) {
    auto repo = TempRepo::with_commits(1);
    test::TempDir marks;
    const std::string ran = (marks.path() / "ran").string();
    repo.write(".gitattributes", "*.s filter=rq\n*.t filter=marks\n");
    repo.commit_all("attributes");
    repo.git({"config", "filter.rq.clean", "exit 1"});
    repo.git({"config", "filter.rq.required", "true"});
    // Leaves a file behind as proof that it ran, and passes the content through unchanged.
    repo.git({"config", "filter.marks.clean", "touch '" + ran + "'; cat"});
    repo.write("w.s", "one\ntwo\n");
    repo.write("x.t", "three\n");
    auto changes = working_changes(repo.path_text());
    ASSERT_TRUE(changes.has_value()) << changes.error();
    std::vector<std::pair<std::string, std::uint64_t>> listed;
    for (const auto& change : changes->unstaged) listed.emplace_back(change.path, change.additions);
    // The additions are the line counts of the files as they lie on disk, two and one.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::uint64_t>>{{"w.s", 2}, {"x.t", 1}}));
    // Checked before git status runs below, so a mark could only come from working_changes().
    EXPECT_FALSE(fs::exists(ran));
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "?? w.s\n?? x.t\n");
}

}  // namespace
}  // namespace morvik::git
