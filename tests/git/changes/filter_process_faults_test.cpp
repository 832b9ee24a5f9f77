// A long-running filter that dies: as git does, the file it was answering fails (a required
// driver stops the operation, changing nothing) and the filter is started again for every later
// file, so none of them passes through unfiltered. An answer cut short after its content began
// is never stored, driver required or not.
#include <gtest/gtest.h>

#include <functional>

#include "git/change_fixtures.hpp"
#include "git/changes/checkout.hpp"
#include "git/changes/reset.hpp"
#include "git/changes/stage.hpp"
#include "git/stash_fixtures.hpp"
#include "git/stashes/stash.hpp"
#include "source_dir.hpp"
#include "support/replay.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::first_line;
using test::ReplayCopy;
using test::repo_state;
using test::TempRepo;

std::string rot13_process(const std::string& options) {
    return std::string("/usr/bin/python3 ") + MORVIK_SOURCE_DIR + "/tests/support/rot13_filter.py" + options;
}

const char* const files[] = {"a.r13", "b.r13", "c.r13"};

// main holds a.r13, b.r13 and c.r13 through a rot13 process; "other" changes all three. The filter
// that dies on b.r13 ("--die-on" in the middle of its answer, "--die-before" before it) is
// configured once the fixture is made.
TempRepo three_files(const std::string& death, const std::string& command) {
    auto repo = TempRepo::empty();
    repo.git({"config", "filter.rot.process", rot13_process("")});
    repo.write(".gitattributes", "*.r13 filter=rot\n");
    for (const char* file : files) repo.write(file, std::string("first ") + file + "\n");
    repo.commit_all("start");
    repo.git({"switch", "-q", "-c", "other"});
    for (const char* file : files) repo.write(file, std::string("other ") + file + "\n");
    repo.commit_all("other");
    repo.git({"switch", "-q", "main"});
    repo.git(
        {"config", "filter.rot.process", rot13_process(" " + death + "=b.r13 --die-command=" + command)});
    return repo;
}

Result<std::vector<std::string>> lines_of(const Result<equiv::Outcome>& done) {
    if (!done) return fail(done.error());
    return done->commands;
}

void change_all(const TempRepo& repo) {
    for (const char* file : files) repo.write(file, std::string("changed ") + file + "\n");
}

struct Operation {
    std::string name;
    std::function<void(const TempRepo&)> before;
    std::function<Result<std::vector<std::string>>(const TempRepo&)> run;
    std::string error;
    bool stores = false;  // cleans: the answer's content goes into the object database as it arrives
};

const std::vector<Operation>& operations() {
    static const std::vector<Operation> all = {
        {"staging", change_all,
         [](const TempRepo& r) {
             return lines_of(stage(r.path_text(), {"a.r13", "b.r13", "c.r13"}, no_clean_filter()));
         },
         "b.r13: clean filter 'rot' failed", true},
        {"stash save", change_all,
         [](const TempRepo& r) {
             return lines_of(stash(r.path_text(), "", StashUntracked::Included, "Ada", "ada@example.com"));
         },
         "b.r13: clean filter 'rot' failed", true},
        {"checkout", nullptr,
         [](const TempRepo& r) -> Result<std::vector<std::string>> {
             auto done = checkout_target(r.path_text(), BranchTarget{"other"});
             if (!done) return fail(done.error());
             return done->commands;
         },
         "b.r13: smudge filter 'rot' failed"},
        {"hard reset", nullptr,
         [](const TempRepo& r) {
             return lines_of(reset_branch(r.path_text(), first_line(r.git({"rev-parse", "other"})), "hard"));
         },
         "b.r13: smudge filter 'rot' failed"},
    };
    return all;
}

// The state without git's status lines: after a smudge that failed, git's status sees the file
// the reset wrote as changed until its stat data is refreshed, and this reset's index does not.
std::string without_status(const std::string& state) {
    const auto start = state.find("status:\n");
    const auto end = state.find("work files:\n");
    return start == std::string::npos || end == std::string::npos
               ? state
               : state.substr(0, start) + state.substr(end);
}

Result<std::vector<std::string>> checked_like_git(const Operation& operation, const TempRepo& repo) {
    ReplayCopy twin(repo.path());
    auto lines = operation.run(repo);
    if (!lines) return lines;
    EXPECT_EQ(without_status(test::without_side_commit_ids(twin.replay(*lines))),
              without_status(test::without_side_commit_ids(repo_state(repo.path()))));
    if (operation.name == "stash save") {
        EXPECT_EQ(test::side_trees(twin.path()), test::side_trees(repo.path()));
    }
    return lines;
}

TEST(FilterProcessFaults, AProcessThatDiesIsStartedAgainForTheNextFile) {
    for (const std::string death : {"--die-before", "--die-on"}) {
        for (const auto& operation : operations()) {
            SCOPED_TRACE(death + ", " + operation.name);
            auto repo = three_files(death, operation.stores ? "clean" : "smudge");
            if (operation.before) operation.before(repo);
            if (death == "--die-on" && operation.stores) {
                // git would store b.r13 unfiltered; nothing is stored here.
                const std::string before = repo_state(repo.path());
                auto lines = operation.run(repo);
                ASSERT_FALSE(lines.has_value());
                EXPECT_NE(lines.error().find(operation.error), std::string::npos) << lines.error();
                EXPECT_EQ(repo_state(repo.path()), before);
                continue;
            }
            auto lines = checked_like_git(operation, repo);
            ASSERT_TRUE(lines.has_value()) << lines.error();
            // c.r13 comes after the death: through the filter started again, never as it is.
            if (operation.name == "staging") {
                EXPECT_EQ(repo.git({"cat-file", "blob", ":c.r13"}), "punatrq p.e13\n");
            }
            if (operation.name == "checkout" || operation.name == "hard reset") {
                EXPECT_EQ(test::read_file(repo.path() / "c.r13"), "other c.r13\n");
            }
        }
    }
}

TEST(FilterProcessFaults, ARequiredProcessThatDiesStopsTheOperationWithNothingChanged) {
    for (const std::string death : {"--die-before", "--die-on"}) {
        for (const auto& operation : operations()) {
            SCOPED_TRACE(death + ", " + operation.name);
            auto repo = three_files(death, operation.stores ? "clean" : "smudge");
            repo.git({"config", "filter.rot.required", "true"});
            if (operation.before) operation.before(repo);
            const std::string before = repo_state(repo.path());
            auto lines = operation.run(repo);
            ASSERT_FALSE(lines.has_value());
            EXPECT_NE(lines.error().find(operation.error), std::string::npos) << lines.error();
            EXPECT_EQ(repo_state(repo.path()), before);
        }
    }
}

}  // namespace
}  // namespace morvik::git
