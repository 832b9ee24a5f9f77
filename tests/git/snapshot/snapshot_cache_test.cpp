/*
 * Holds the answers of snapshot_repository, which may come from a cache, against a snapshot built
 * afresh from the same repository. The tests read once to fill the cache, change something on disk
 * or in the remote checks, read again through snapshot_now and compare the text with that of
 * plain_snapshot. The caches are shared by the whole process, so tests clear the cached snapshots
 * before building a repository. Files are passed through age_files after the setup has written
 * them and before the first reading.
 */
#include "git/snapshot/snapshot_cache.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>

#include "core/json_writer.hpp"
#include "git/aged_files.hpp"
#include "git/cache/answer_cache.hpp"
#include "git/clone_fixture.hpp"
#include "git/opening/open_repo.hpp"
#include "git/random_history_fixture.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;
using test::age_files;
using test::Clone;

// Comparing the written JSON covers every field that reaches a reader, and a failed comparison
// prints both texts.
std::string json_of(const RepoSnapshot& snapshot) {
    return json::write_json(snapshot, json::Layout::Compact);
}

// The snapshot read afresh, from no cached snapshot or answer: what every answer must equal.
std::string plain_snapshot(const std::string& path, const RepoRemoteChecks* checks = nullptr) {
    // This also empties the answers that later snapshot_now calls could have used. A test that
    // wants to see those answers at work has to take its snapshot_now result before calling here.
    forget_cached_answers();
    auto repo = open_repo_at(path);
    EXPECT_TRUE(repo.has_value()) << repo.error();
    if (!repo) return {};
    auto snapshot = build_repo_snapshot(repo->get(), path, checks);
    EXPECT_TRUE(snapshot.has_value()) << snapshot.error();
    return snapshot ? json_of(*snapshot) : std::string{};
}

// The path under test: unlike plain_snapshot it clears nothing first. A failure gives an empty
// text besides the recorded error, so a later comparison may fail as well.
std::string snapshot_now(const std::string& path, const RepoRemoteChecks* checks = nullptr) {
    auto snapshot = snapshot_repository(path, checks);
    EXPECT_TRUE(snapshot.has_value()) << snapshot.error();
    return snapshot ? json_of(*snapshot) : std::string{};
}

// A clone with a published branch, a local branch, a namesake, tags, a second remote's worth of
// configuration and a linked worktree; references packed as a clone has them. The configuration
// includes a file (which includes one not yet written) and, on a condition, another.
struct Fixture {
    Clone clone{3};
    Fixture() {
        clone.publish_branch("feature");
        // Puts feature one commit past origin/feature, so that its row has a distance to lose or
        // gain.
        clone.commit("feature.txt");
        clone.git({"checkout", "-q", "main"});
        clone.git({"branch", "-q", "local-only", "HEAD~1"});
        clone.git({"tag", "v1", "HEAD~2"});
        clone.git({"tag", "-a", "-m", "release", "v2", "HEAD"});
        clone.git({"worktree", "add", "-q", "-b", "side", clone.folder("side").string()});
        // Packs the references only after the last one is made. Their loose files go away, so a
        // later update-ref adds a new loose file while the packed entry stays as it was.
        clone.git({"pack-refs", "--all"});
        fs::path git_folder = clone.work() / ".git";
        fs::create_directories(git_folder / "extra");
        // Git resolves a relative include against the file that holds it, so this names
        // .git/extra/nested.config. That file does not exist yet, which git accepts silently.
        clone.git({"config", "-f", (git_folder / "extra/remotes.config").string(), "include.path",
                   "nested.config"});
        clone.git({"config", "-f", (git_folder / "extra/conditional.config").string(), "core.abbrev", "12"});
        clone.git({"config", "include.path", "extra/remotes.config"});
        // The key splits at its last dot, so the condition is "gitdir:" plus the work folder and a
        // slash. A pattern ending in a slash matches everything below it, the .git folder
        // included, so the condition holds here.
        clone.git({"config", fmt::format("includeIf.gitdir:{}/.path", clone.work().string()),
                   "extra/conditional.config"});
        // Comes after the last git command, since a command run later would write files that had
        // not been aged.
        age_files(clone.work() / ".git");
        age_files(clone.folder("side"));
    }
};

TEST(CachedSnapshots, SeeEveryChangeToTheFilesTheyWereReadFrom) {
    const struct {
        const char* change;
        std::function<void(const Clone&)> make;
        // False where files change but the snapshot must read the same, as after a repack. The
        // loop checks it both ways, so a case that is marked true and changes nothing fails too.
        bool changes_the_answer;
    } cases[] = {
        {"a loose branch moved",
         [](const Clone& c) {
             // The commit that feature had beyond main drops out, so its distance to
             // origin/feature shrinks from 1 to 0.
             c.git({"update-ref", "refs/heads/feature", "main"});
         },
         true},
        {"a packed branch deleted",
         [](const Clone& c) {
             // The branch exists only as an entry in packed-refs, so deleting it rewrites that
             // file and removes no loose one.
             c.git({"branch", "-q", "-D", "local-only"});
         },
         true},
        {"a remote-tracking branch moved",
         [](const Clone& c) {
             c.git({"update-ref", "refs/remotes/origin/feature", "main~2"});
         },
         true},
        {"HEAD detached",
         [](const Clone& c) {
             c.git({"checkout", "-q", "--detach", "HEAD~1"});
         },
         true},
        {"an upstream configured",
         [](const Clone& c) {
             c.git({"branch", "-q", "--set-upstream-to=origin/main", "local-only"});
         },
         true},
        {"a remote added",
         [](const Clone& c) {
             c.git({"remote", "add", "other", c.remote().string()});
         },
         true},
        {"a tag added",
         [](const Clone& c) {
             c.git({"tag", "v3", "HEAD~1"});
         },
         true},
        {"repacked with a commit-graph",
         [](const Clone& c) {
             // Replaces the object files and adds a commit-graph while all references stay put.
             // Cached data tied to the old packs must not lead to a different answer.
             c.git({"repack", "-adq"});
             c.git({"commit-graph", "write", "--reachable"});
         },
         false},
        {"a remote added in an included file",
         [](const Clone& c) {
             // .git/config itself stays untouched; only a file it includes changes, so watching
             // the main configuration alone would miss the new remote.
             c.git({"config", "-f", ".git/extra/remotes.config", "remote.other.url", c.remote().string()});
         },
         true},
        {"a file an included file names written",
         [](const Clone& c) {
             // The file was absent when the cached snapshot was read, so the absence of an
             // included file has to be remembered as well.
             c.git({"config", "-f", ".git/extra/nested.config", "remote.other.url", c.remote().string()});
         },
         true},
        {"an upstream configured in a file included on a condition",
         [](const Clone& c) {
             // An upstream takes both keys, the remote and the branch on it; together they make
             // origin/main the upstream of local-only.
             c.git({"config", "-f", ".git/extra/conditional.config", "branch.local-only.remote", "origin"});
             c.git({"config", "-f", ".git/extra/conditional.config", "branch.local-only.merge",
                    "refs/heads/main"});
         },
         true},
        {"a worktree added",
         [](const Clone& c) {
             c.git({"worktree", "add", "-q", "-b", "more", c.folder("more").string()});
         },
         true},
        {"a worktree's folder removed", [](const Clone& c) { fs::remove_all(c.folder("side")); }, true},
        {"a worktree's branch moved",
         [](const Clone& c) {
             // Moves the branch from the main repository, without touching a file in the side
             // worktree's own folder, whose row shows the branch's commit.
             c.git({"update-ref", "refs/heads/side", "main~1"});
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case starts without a snapshot kept from the case before.
        forget_cached_snapshots();
        Fixture fixture;
        std::string path = fixture.clone.path();
        std::string before = snapshot_now(path);
        EXPECT_EQ(snapshot_now(path), before);  // the cached one
        c.make(fixture.clone);
        // Read before plain_snapshot below clears the cached answers, so a stale one would still
        // show up here.
        std::string after = snapshot_now(path);
        EXPECT_EQ(after, plain_snapshot(path));
        EXPECT_EQ(after != before, c.changes_the_answer);
    }
}

// A loose branch rewritten in place with its old size and modification time put back: its change
// time still moves, so the cached snapshot goes.
TEST(CachedSnapshots, SeeABranchRewrittenWithItsOldTimePutBack) {
    using test::TimePutBack;
    for (TimePutBack how :
         {TimePutBack::RsyncInPlace, TimePutBack::CopyPreserving, TimePutBack::TouchReference}) {
        SCOPED_TRACE(name_of(how));
        forget_cached_snapshots();
        Fixture fixture;
        std::string path = fixture.clone.path();
        // The fixture packed every reference, so this is what creates the loose file that is
        // rewritten below. It is new, hence the second ageing.
        fixture.clone.git({"update-ref", "refs/heads/feature", "main"});
        age_files(fixture.clone.work() / ".git");
        std::string cached = snapshot_now(path);
        EXPECT_EQ(snapshot_now(path), cached);
        // Both contents are a 40-digit id and a newline, 41 bytes, so the size gives nothing away.
        test::rewrite_with_old_time(fixture.clone.work() / ".git/refs/heads/feature",
                                    fixture.clone.rev("main~1") + "\n", how);
        std::string after = snapshot_now(path);
        EXPECT_EQ(after, plain_snapshot(path));
        EXPECT_NE(after, cached);
    }
}

TEST(CachedSnapshots, ApplyTheRemoteChecksOfEachCall) {
    forget_cached_snapshots();
    Fixture fixture;
    const Clone& clone = fixture.clone;
    std::string path = clone.path();
    std::string feature = clone.rev("origin/feature");
    std::string v1 = clone.rev("v1");
    // The server's v1 matches the local tag. Its v2 is given v1's commit, while the local v2 leads
    // to the tip of main, so the two tags get different states.
    RepoRemoteChecks listed{
        {"origin", {1700000000, {}, std::map<std::string, std::string>{{"v1", v1}, {"v2", v1}}}}};
    RepoRemoteChecks unlisted{{"origin", {1700000100, {}, std::nullopt}}};
    // This check saw feature deleted while it stood at the commit origin/feature still has. The
    // next one records another commit, so its deletion does not speak of the present
    // origin/feature and must not mark it.
    RepoRemoteChecks gone_here{{"origin", {1700000200, {{"feature", feature}}, std::nullopt}}};
    RepoRemoteChecks gone_elsewhere{{"origin", {1700000300, {{"feature", v1}}, std::nullopt}}};
    // Fills the cache without any checks, so the answers below must add theirs to a snapshot read
    // before.
    snapshot_now(path);
    // The first checks come round again at the end, to show that nothing of the calls between them
    // sticks.
    for (const RepoRemoteChecks* checks : {&listed, &unlisted, &gone_here, &gone_elsewhere, &listed}) {
        std::string answer = snapshot_now(path, checks);
        EXPECT_EQ(answer, plain_snapshot(path, checks));
    }
    EXPECT_NE(snapshot_now(path, &gone_here).find("\"deleted_on_server\":true"), std::string::npos);
    EXPECT_EQ(snapshot_now(path, &gone_elsewhere).find("\"deleted_on_server\":true"), std::string::npos);
}

// Random histories (several roots, skewed clocks, octopus merges) with references moved between
// calls, in each graph form: every answer, from a cached snapshot or from answers cached by earlier
// calls, is the one a fresh reading gives.
TEST(CachedSnapshots, AnswerAsAFreshReadingWhileReferencesMoveOnRandomHistories) {
    using test::GraphForm;
    for (GraphForm form : {GraphForm::None, GraphForm::Version1, GraphForm::Version2}) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", graph " << test::form_name(form));
            forget_cached_snapshots();
            // Seeded anew for each graph form, so a seed gives the same history and the same
            // choices in all three, and a failure can be repeated.
            std::mt19937 rng(seed);
            auto history = test::random_history(rng, 60);
            auto repo = test::TempRepo::bare();
            auto ids = make_repository(repo, history, form);
            // The address is never contacted; the remote only has to be configured for the
            // references under refs/remotes/origin to belong to it.
            repo.git({"remote", "add", "origin", "/nonexistent"});
            // Upstreams and a default branch, so that rows count unpublished work, ask who holds
            // it and measure themselves against a base.
            for (const char* b : {"b0", "b3", "b6"}) {
                // The digit in the name picks the upstream one higher: b0 follows r1, b3 follows
                // r4 and b6 follows r7. This works for single-digit names only.
                repo.git({"config", fmt::format("branch.{}.remote", b), "origin"});
                repo.git({"config", fmt::format("branch.{}.merge", b),
                          fmt::format("refs/heads/r{}", b[1] - '0' + 1)});
            }
            repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/r1"});
            for (int round = 0; round < 6; ++round) {
                // Needed in every round, because the update-ref of the round before wrote a new
                // file.
                age_files(repo.path());
                std::string path = repo.path_text();
                EXPECT_EQ(snapshot_now(path), plain_snapshot(path));
                const auto& [name, index] = history.refs[rng() % history.refs.size()];
                // The target may be any commit, older, unrelated or even the same one; update-ref
                // does not ask for a fast-forward. The comparison after it runs without ageing, on
                // a file written a moment ago.
                repo.git({"update-ref", name, ids[rng() % ids.size()]});
                EXPECT_EQ(snapshot_now(path), plain_snapshot(path)) << "after moving " << name;
            }
        }
    }
}

}  // namespace
}  // namespace morvik::git
