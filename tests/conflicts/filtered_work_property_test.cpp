// Random stages, stashes, checkouts, resets, discards and conflict sides on files under an
// encrypting (rot13) required process filter, each checked against git replaying its command
// lines on a twin: the same refs, index and work bytes, objects `git fsck --strict` accepts, and
// never a filtered file's plaintext in the objects, loose or packed.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>

#include "../git/change_fixtures.hpp"
#include "../git/stash_fixtures.hpp"
#include "conflicts/conflict_resolution.hpp"
#include "git/changes/checkout.hpp"
#include "git/changes/discard.hpp"
#include "git/changes/reset.hpp"
#include "git/changes/stage.hpp"
#include "git/stashes/stash.hpp"
#include "source_dir.hpp"
#include "support/replay.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::conflicts {
namespace {

using test::first_line;
using test::TempRepo;

const char* const secrets[] = {"a.r13", "dir/b.r13", "c.r13"};

// Every plaintext the run wrote into a filtered file; each holds a word rot13 changes.
class Plaintexts {
public:
    std::string next() {
        texts_.push_back("plain secret number " + std::to_string(texts_.size()) + "\n");
        return texts_.back();
    }
    // The first plaintext found in any object of the repository, or none.
    std::optional<std::string> found_in(const TempRepo& repo) const {
        test::RunOptions options{.cwd = repo.path(),
                                 .env = {{"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_CONFIG_GLOBAL", "/dev/null"}},
                                 .unset_env = {},
                                 .input = {}};
        auto all =
            test::run_program({"git", "cat-file", "--batch-all-objects", "--batch", "--unordered"}, options);
        for (const auto& text : texts_)
            if (all.out.find(text.substr(0, text.size() - 1)) != std::string::npos) return text;
        return std::nullopt;
    }

private:
    std::vector<std::string> texts_;
};

Result<std::vector<std::string>> lines_of(const Result<equiv::Outcome>& done) {
    if (!done) return fail(done.error());
    return done->commands;
}

struct Step {
    std::string name;
    std::function<Result<std::vector<std::string>>(const TempRepo&)> run;
};

std::string process_command() {
    return std::string("/usr/bin/python3 ") + MORVIK_SOURCE_DIR + "/tests/support/rot13_filter.py";
}

// A conflict on the first secret, made by git: "side" changes it one way, HEAD the other.
void start_conflict(const TempRepo& repo, Plaintexts& plain) {
    repo.git({"switch", "-q", "-c", "side"});
    repo.write(secrets[0], plain.next());
    repo.commit_all("side");
    repo.git({"switch", "-q", "-"});
    repo.write(secrets[0], plain.next());
    repo.commit_all("here");
    try {
        repo.git({"merge", "-q", "--no-edit", "side"});
    } catch (const std::runtime_error&) {
        // git answers 1 when the merge stops with conflicts
    }
}

// The work tree back to HEAD, by git, for a step that needs it clean.
void clean_up(const TempRepo& repo) {
    repo.git({"reset", "-q", "--hard"});
    repo.git({"clean", "-fdq"});
}

TEST(FilteredWorkProperty, RandomOperationsMatchGitAndStoreNoPlaintext) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    Plaintexts plain;
    auto repo = TempRepo::empty();
    repo.git({"config", "filter.rot.process", process_command()});
    repo.git({"config", "filter.rot.required", "true"});
    repo.write(".gitattributes", "*.r13 filter=rot\n");
    for (const char* file : secrets) repo.write(file, plain.next());
    repo.commit_all("start");
    repo.git({"branch", "other"});
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    auto edit_some = [&] {
        for (const char* file : secrets)
            if (pick(2) == 0) repo.write(file, plain.next());
    };
    const std::vector<Step> steps = {
        {"stage",
         [&](const TempRepo& r) {
             return lines_of(
                 git::stage(r.path_text(), {secrets[0], secrets[1], secrets[2]}, git::no_clean_filter()));
         }},
        {"stash and pop",
         [&](const TempRepo& r) -> Result<std::vector<std::string>> {
             auto saved = lines_of(
                 git::stash(r.path_text(), "", git::StashUntracked::Included, "Ada", "ada@example.com"));
             if (!saved || saved->empty()) return saved;
             auto popped = lines_of(git::apply_stash(r.path_text(), 0, git::StashApply::Pop));
             if (!popped) return popped;
             saved->insert(saved->end(), popped->begin(), popped->end());
             return saved;
         }},
        {"checkout",
         [&](const TempRepo& r) -> Result<std::vector<std::string>> {
             const std::string target =
                 first_line(r.git({"branch", "--show-current"})) == "other" ? "main" : "other";
             auto done = git::checkout_target(r.path_text(), git::BranchTarget{target});
             if (!done) return fail(done.error());
             return done->commands;
         }},
        {"hard reset",
         [&](const TempRepo& r) {
             const auto commits = test::lines_of(r.git({"rev-list", "--all"}));
             return lines_of(git::reset_branch(r.path_text(), commits[pick(commits.size())], "hard"));
         }},
        {"discard",
         [&](const TempRepo& r) { return lines_of(git::discard_paths(r.path_text(), std::nullopt)); }},
        {"commit",
         [&](const TempRepo& r) -> Result<std::vector<std::string>> {
             r.commit_all("step");
             return std::vector<std::string>{};
         }},
    };
    for (int round = 0; round < 24; ++round) {
        const bool conflict = pick(6) == 0;
        const Step* step = conflict ? nullptr : &steps[pick(steps.size())];
        SCOPED_TRACE("round " + std::to_string(round) + ": " + (conflict ? "conflict side" : step->name));
        if (conflict) {
            clean_up(repo);
            start_conflict(repo, plain);
        }
        // The user's edits come first, on both twins.
        if (!conflict && step->name != "checkout") edit_some();
        if (!conflict && step->name == "checkout") clean_up(repo);
        test::ReplayCopy twin(repo.path());
        Result<std::vector<std::string>> lines = std::vector<std::string>{};
        if (conflict) {
            auto taken = take_side(repo.path_text(), secrets[0], pick(2) ? "ours" : "theirs");
            lines = taken ? Result<std::vector<std::string>>(std::vector<std::string>{*taken})
                          : Result<std::vector<std::string>>(fail(taken.error()));
        } else {
            lines = step->run(repo);
        }
        ASSERT_TRUE(lines.has_value()) << lines.error();
        if (step && step->name == "commit") continue;  // git made it
        EXPECT_EQ(test::without_side_commit_ids(twin.replay(*lines)),
                  test::without_side_commit_ids(test::repo_state(repo.path())));
        if (conflict) {
            repo.git({"commit", "-q", "--no-edit"});
            repo.git({"branch", "-q", "-D", "side"});
        }
        if (pick(4) == 0) repo.git({"gc", "-q"});
        repo.git({"fsck", "--strict", "--no-dangling", "--no-progress"});  // throws with git's complaint
        auto leaked = plain.found_in(repo);
        ASSERT_FALSE(leaked.has_value()) << "plaintext in the objects: " << *leaked;
    }
}

}  // namespace
}  // namespace morvik::conflicts
