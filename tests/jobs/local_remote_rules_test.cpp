// A remote on this machine decides as git's receive side decides: its "receive.deny…" settings and
// its checked-out branches, on a bare repository and on one with a work tree. A twin of the server
// pushed to by git is the oracle: the same refusal in git's words, the same references after.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "jobs/clone_job.hpp"
#include "jobs/fetch_job.hpp"
#include "jobs/job_test_app.hpp"
#include "jobs/repo_job.hpp"
#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = JobTestApp::Json;
namespace fs = std::filesystem;

// main is the branch the server's HEAD names, and the one checked out where it has a work tree.
// feature is the other branch, so the rules for a current branch and for an ordinary one can be
// told apart.
enum class Op { PushMain, PushFeature, DeleteMain, DeleteFeature };

// Two equal repositories and one local repository that pushes to both: the app's job goes to
// server, known as origin, and git's own push goes to twin. What differs between them afterwards
// comes from the job.
struct Twins {
    TempDir served;
    TempRepo local = TempRepo::with_commits(2);
    JobTestApp app;
    // Both paths are built from served in their initializers, so served has to be declared before
    // them.
    fs::path server = served / "server";
    fs::path twin = served / "twin";

    // The server and its twin, cloned from the local repository with its branches main and feature.
    Twins(bool bare, const std::vector<std::pair<std::string, std::string>>& settings, bool linked_worktree) {
        // Made before the clone so that the server gets both branches, at the same commit.
        local.git({"branch", "feature"});
        // A bare clone has main and feature as branches of its own. One with a work tree gets only
        // main as a branch and feature as origin/feature, which is why the next line creates it.
        // --no-hardlinks keeps its object files separate from those of the local repository.
        run_git(served.path(),
                {"clone", "-q", bare ? "--bare" : "--no-hardlinks", local.path_text(), server.string()});
        if (!bare) run_git(server, {"branch", "feature", "origin/feature"});
        for (const auto& [key, value] : settings) run_git(server, {"config", key, value});
        if (linked_worktree)
            run_git(server, {"worktree", "add", "-q", (served / "feature-tree").string(), "feature"});
        // Copied only after the settings and the linked work tree are in place, so the twin holds
        // the same config and the same record that feature is checked out. A change made to the
        // server after this line would be missing from the twin.
        fs::copy(server, twin, fs::copy_options::recursive);
        local.git({"remote", "add", "origin", server.string()});
        local.git({"remote", "add", "twin", twin.string()});
        // Fast-forwards of both branches to send.
        local.write("more.txt", "more");
        // main is now one commit ahead of both servers, and the next line moves feature to the
        // same commit. Each push therefore has something to send and is a plain fast-forward,
        // which leaves the server's rules as the reason for a refusal.
        local.commit_all("more");
        local.git({"branch", "-f", "feature", "main"});
    }

    // Runs the job on the local repository and returns its final event; a job that can't be
    // started throws.
    Json run(jobs::RepoJob job) {
        auto id = jobs::spawn_repo_job(jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path,
                                                      local.path_text(), std::nullopt, false},
                                       std::move(job));
        if (!id) throw std::runtime_error(id.error());
        return app.wait_for_final(*id);
    }
    // The app's form of the operation, aimed at origin. git_on_twin is its counterpart, and the
    // two have to name the same branch and action for the comparison to mean anything.
    static jobs::RepoJob job_of(Op op) {
        switch (op) {
            case Op::PushMain:
                return jobs::PushJob{"main", "origin", "main", std::nullopt, false};
            case Op::PushFeature:
                return jobs::PushJob{"feature", "origin", "feature", std::nullopt, false};
            case Op::DeleteMain:
                return jobs::DeleteOnRemoteJob{"origin", "branch", "main"};
            case Op::DeleteFeature:
                // Leaves the switch for the return below it. This way the function returns a value
                // on each path without a default label, and a compiler can still warn about an Op
                // that isn't handled.
                break;
        }
        return jobs::DeleteOnRemoteJob{"origin", "branch", "feature"};
    }
    // Returns the whole run instead of throwing, because a refusal by git is an expected outcome
    // here. PushMain gives "git -C <local> push twin main", and DeleteFeature gives "push twin
    // --delete feature".
    ProgramRun git_on_twin(Op op) const {
        std::vector<std::string> argv{"git", "-C", local.path_text(), "push", "twin"};
        if (op == Op::DeleteMain || op == Op::DeleteFeature) argv.push_back("--delete");
        argv.push_back(op == Op::PushMain || op == Op::DeleteMain ? "main" : "feature");
        return run_program(argv);
    }
};

TEST(LocalRemoteRules, ThePushAndTheDeletionAreRefusedOrTakenAsGitDoes) {
    // In a repository with a work tree the checked-out rule answers before the one about
    // deletions, so deleting main there is refused with the same words as pushing it. A bare
    // repository has a separate text for the branch of its HEAD, yet refuses a push to feature
    // once a linked work tree has it checked out.
    const struct {
        std::string name;
        bool bare;
        // Written to the server's config as they stand. "Refuse" and "yes" check that values are
        // read as git reads them, in any case and with its other words for true. "refs/heads"
        // hides each branch below it, and transfer.hideRefs counts for pushes as receive.hideRefs
        // does.
        std::vector<std::pair<std::string, std::string>> settings;
        bool linked_worktree;
        Op op;
        std::string refusal;  // git's status of the reference; empty when it is taken
    } cases[] = {
        // clang-format off
        {"bare, deletions denied", true, {{"receive.denyDeletes", "true"}}, false, Op::DeleteFeature,
         "deletion prohibited"},
        {"bare, deleting its HEAD's branch", true, {}, false, Op::DeleteMain,
         "deletion of the current branch prohibited"},
        {"bare, deleting its HEAD's branch allowed", true, {{"receive.denyDeleteCurrent", "ignore"}}, false,
         Op::DeleteMain, ""},
        {"bare, a linked work tree's branch", true, {}, true, Op::PushFeature, "branch is currently checked out"},
        {"bare, a push with no setting in the way", true, {{"receive.denyDeletes", "false"}}, false,
         Op::PushMain, ""},
        {"bare, hidden from pushes", true, {{"transfer.hideRefs", "refs/heads/feature"}}, false, Op::PushFeature,
         "deny updating a hidden ref"},
        {"work tree, its checked-out branch", false, {}, false, Op::PushMain, "branch is currently checked out"},
        {"work tree, refuse spelt out", false, {{"receive.denyCurrentBranch", "Refuse"}}, false, Op::PushMain,
         "branch is currently checked out"},
        {"work tree, deleting its checked-out branch", false, {}, false, Op::DeleteMain,
         "branch is currently checked out"},
        {"work tree, another branch", false, {}, false, Op::PushFeature, ""},
        {"work tree, deleting another branch", false, {}, false, Op::DeleteFeature, ""},
        {"work tree, its checked-out branch ignored", false, {{"receive.denyCurrentBranch", "ignore"}}, false,
         Op::PushMain, ""},
        {"work tree, its checked-out branch with a warning", false, {{"receive.denyCurrentBranch", "warn"}},
         false, Op::PushMain, ""},
        {"work tree, deletions denied", false, {{"receive.denyDeletes", "yes"}}, false, Op::DeleteFeature,
         "deletion prohibited"},
        {"work tree, hidden from pushes", false, {{"receive.hideRefs", "refs/heads"}}, false, Op::PushFeature,
         "deny updating a hidden ref"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, since an accepted push or deletion changes both repositories.
        Twins twins{c.bare, c.settings, c.linked_worktree};
        const auto answer = twins.run(Twins::job_of(c.op));
        const auto by_git = twins.git_on_twin(c.op);
        // The operation is split into its action and its branch, because the expected text names
        // the branch and is worded differently for a deletion.
        const bool deletes = c.op == Op::DeleteMain || c.op == Op::DeleteFeature;
        const std::string branch = c.op == Op::PushMain || c.op == Op::DeleteMain ? "main" : "feature";
        if (c.refusal.empty()) {
            EXPECT_EQ(answer["kind"], "synced") << answer.dump();
            EXPECT_EQ(by_git.exit_code, 0) << by_git.err;
        } else {
            // The first case gives "origin refused to delete branch feature: deletion prohibited."
            // A refused push of main gives "origin refused main: branch is currently checked out.
            // Nothing was pushed."
            const std::string error =
                deletes ? "origin refused to delete branch " + branch + ": " + c.refusal + "."
                        : "origin refused " + branch + ": " + c.refusal + ". Nothing was pushed.";
            EXPECT_EQ(answer["error"], error) << answer.dump();
            // git prints the reason in parentheses after the rejected reference. Finding it there
            // ties the text in the table to what the installed git says.
            EXPECT_NE(by_git.err.find("(" + c.refusal + ")"), std::string::npos) << by_git.err;
        }
        // Holds for both outcomes: a taken operation has to leave the same references as git's,
        // and a refused one has to leave them alone.
        EXPECT_EQ(run_git(twins.server, {"show-ref"}), run_git(twins.twin, {"show-ref"}));
        // Has git go through the objects of the server with a work tree after the job has written
        // to it.
        if (!c.bare) run_git(twins.server, {"fsck", "--no-progress"});
    }
}

// A reference hidden from pushes is not shown to them: git's push finds nothing to delete.
TEST(LocalRemoteRules, AReferenceHiddenFromPushesCannotBeDeleted) {
    // The setting names feature alone, so main stays visible. A push to a hidden branch is refused
    // with "deny updating a hidden ref", as the table above has it, but a deletion first looks for
    // the branch and doesn't find it.
    Twins twins{true, {{"receive.hideRefs", "refs/heads/feature"}}, false};
    const auto answer = twins.run(Twins::job_of(Op::DeleteFeature));
    EXPECT_EQ(answer["error"], "origin has no branch feature. Nothing was deleted.") << answer.dump();
    const auto by_git = twins.git_on_twin(Op::DeleteFeature);
    EXPECT_NE(by_git.err.find("remote ref does not exist"), std::string::npos) << by_git.err;
    // feature still exists on both sides, hidden or not, as show-ref reads the repository
    // directly.
    EXPECT_EQ(run_git(twins.server, {"show-ref"}), run_git(twins.twin, {"show-ref"}));
}

// A NUL in an address, as a byte or as "%00", would end the path there and reach another
// repository: git refuses such an address, and nothing is reached.
TEST(LocalRemoteRules, AnAddressWithANulReachesNothing) {
    TempDir served;
    TempRepo local = TempRepo::with_commits(1);
    JobTestApp app;
    const fs::path bare = served / "a.git";
    run_git(served.path(), {"clone", "-q", "--bare", local.path_text(), bare.string()});
    // Cut at the %00, this address would name a.git, a real repository, so a wrong reading would
    // succeed instead of failing by chance.
    const std::string cut = "file://" + bare.string() + "%00/elsewhere.git";
    EXPECT_NE(run_program({"git", "ls-remote", cut}).exit_code, 0);  // git agrees

    // The second address holds a real NUL byte. The length 3 is needed: without it the string
    // would end at its first character, the NUL, and be empty.
    for (const std::string& url : {cut, bare.string() + std::string{"\0/x", 3}}) {
        const std::string dest = (served / "clone").string();
        auto id = jobs::spawn_clone_job(
            jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path, dest, std::nullopt, false},
            jobs::CloneRequest{url, dest, false});
        // The job itself starts; the address is refused in its final event.
        ASSERT_TRUE(id) << id.error();
        EXPECT_EQ(app.wait_for_final(*id)["error"],
                  "not a valid address: it holds a NUL byte. Nothing was cloned.");
        // The same folder name serves both rounds, and neither may create it.
        EXPECT_FALSE(fs::exists(dest));
    }

    // Only the "%00" form can be stored this way, as a program argument ends at a NUL byte.
    local.git({"remote", "add", "origin", cut});
    local.write("new.txt", "new");
    // Gives the push a commit to deliver, so that a.git would visibly change if the address
    // reached it.
    local.commit_all("new");
    const auto start = jobs::JobStart{
        &app, app.state().jobs, app.state().known_hosts_path, local.path_text(), std::nullopt, false};
    const std::string before = run_git(bare, {"show-ref"});
    // The jobs are taken by value, since the elements of a braced list are const and couldn't be
    // moved from.
    for (jobs::RepoJob job : {jobs::RepoJob{jobs::PushJob{"main", "origin", "main", std::nullopt, false}},
                              jobs::RepoJob{jobs::DeleteOnRemoteJob{"origin", "branch", "main"}}}) {
        auto id = jobs::spawn_repo_job(start, std::move(job));
        ASSERT_TRUE(id) << id.error();
        EXPECT_EQ(app.wait_for_final(*id)["error"], "not a valid address: it holds a NUL byte");
    }
    auto fetched = jobs::spawn_fetch_job(start);
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_EQ(app.wait_for_final(*fetched)["kind"], "failed");
    // Neither the push nor the deletion of main has touched a.git.
    EXPECT_EQ(run_git(bare, {"show-ref"}), before);
    // The failed fetch has left no remote-tracking branch: rev-parse --verify ends with an error
    // for a missing reference, and the helper throws on it.
    EXPECT_THROW(local.git({"rev-parse", "--verify", "-q", "refs/remotes/origin/main"}), std::exception);
}

// "~/srv.git" is read under the home by git's fetch and push (git clone takes no such path).
TEST(LocalRemoteRules, AnAddressUnderTheHomeIsFetchedAndPushedAsGitDoes) {
    TempDir home;
    TempRepo local = TempRepo::with_commits(1);
    JobTestApp app;
    run_git(home.path(), {"init", "-q", "--bare", "-b", "main", (home / "srv.git").string()});
    // No shell is involved, so the tilde is stored as it stands and whoever uses the address has
    // to expand it.
    local.git({"remote", "add", "origin", "~/srv.git"});
    // Copied into a string before HOME is changed, as the pointer from getenv may not outlive a
    // setenv.
    const std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home.path().c_str(), 1);
    const auto start = jobs::JobStart{
        &app, app.state().jobs, app.state().known_hosts_path, local.path_text(), std::nullopt, false};
    auto pushed = jobs::spawn_repo_job(start, jobs::PushJob{"main", "origin", "main", std::nullopt, false});
    // No ASSERT until HOME is put back: it would return from the test and leave HOME pointing at
    // the temporary folder for whatever runs next in this process.
    const auto push_answer = pushed ? app.wait_for_final(*pushed) : Json{};
    // A branch the local repository has never seen, so the fetch has something to bring.
    run_git(home / "srv.git", {"branch", "other", "main"});
    auto fetched = jobs::spawn_fetch_job(start);
    const auto fetch_answer = fetched ? app.wait_for_final(*fetched) : Json{};
    // git as the oracle, given the temporary home through its own environment: it has to reach the
    // same srv.git by the same address.
    const auto by_git = run_program({"git", "-C", local.path_text(), "ls-remote", "origin"},
                                    RunOptions{.env = {{"HOME", home.path().string()}}});
    ::setenv("HOME", saved.c_str(), 1);

    EXPECT_EQ(push_answer["kind"], "synced") << push_answer.dump();
    EXPECT_EQ(fetch_answer["kind"], "done") << fetch_answer.dump();
    EXPECT_EQ(run_git(home / "srv.git", {"rev-parse", "main"}), local.git({"rev-parse", "main"}));
    // other was made from the main that the job had just pushed, so its remote-tracking branch has
    // to be the local main's commit.
    EXPECT_EQ(local.git({"rev-parse", "origin/other"}), local.git({"rev-parse", "main"}));
    EXPECT_NE(by_git.out.find("refs/heads/other"), std::string::npos) << by_git.err;
}

// What a source on this machine hides from fetches ("uploadpack.hideRefs", "transfer.hideRefs")
// arrives neither by a clone nor by a fetch, nor by the tags that follow: the references after each
// are those of git's clone and fetch of the same source.
TEST(LocalRemoteRules, WhatTheSourceHidesArrivesNeitherByACloneNorByAFetch) {
    TempRepo source = TempRepo::with_commits(1);
    source.git({"tag", "v1"});
    // The commit made here is on no other branch. Once secret is hidden, only the two tags below
    // still lead to it.
    source.git({"checkout", "-q", "-b", "secret"});
    source.write("secret.txt", "secret");
    source.commit_all("secret");
    source.git({"tag", "-a", "-m", "hidden", "secret-tag"});
    // No setting hides this tag, but its commit lies on the hidden branch only. A clone and a
    // fetch needn't treat such a tag alike, so each is compared with git's own.
    source.git({"tag", "light-secret"});
    // HEAD goes back to main, otherwise a clone would meet a source whose current branch is
    // hidden.
    source.git({"checkout", "-q", "main"});
    source.git({"config", "uploadpack.hideRefs", "refs/heads/secret"});
    // The slash at the end is part of the test: git drops it from the pattern, so the tag itself
    // is hidden.
    source.git({"config", "transfer.hideRefs", "refs/tags/secret-tag/"});
    TempDir target;
    JobTestApp app;

    const std::string ours = (target / "ours").string();
    auto cloned = jobs::spawn_clone_job(
        jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path, ours, std::nullopt, false},
        jobs::CloneRequest{source.path_text(), ours, false});
    ASSERT_TRUE(cloned) << cloned.error();
    EXPECT_EQ(app.wait_for_final(*cloned)["kind"], "cloned");
    run_git(target.path(), {"clone", "-q", source.path_text(), "by-git"});
    EXPECT_EQ(run_git(ours, {"show-ref"}), run_git(target / "by-git", {"show-ref"}));

    // Two empty repositories with the same remote, one for the job and one for git. They begin
    // without any objects, so a tag can arrive only through the fetch.
    for (const char* name : {"fetched", "fetched-by-git"}) {
        run_git(target.path(), {"init", "-q", name});
        run_git(target / name, {"remote", "add", "origin", source.path_text()});
    }
    auto fetched = jobs::spawn_fetch_job(jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path,
                                                        (target / "fetched").string(), std::nullopt, false});
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_EQ(app.wait_for_final(*fetched)["kind"], "done");
    run_git(target / "fetched-by-git", {"fetch", "-q", "origin"});
    EXPECT_EQ(run_git(target / "fetched", {"show-ref"}), run_git(target / "fetched-by-git", {"show-ref"}));
    // Looks at the top level of .git for entries named "morvik-…": none may be left behind once
    // the fetch is done.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator{target / "fetched" / ".git"})
        if (entry.path().filename().string().starts_with("morvik-")) left.push_back(entry.path());
    EXPECT_TRUE(left.empty());
}

// A bundle file is cloned and fetched from as git clones and fetches it: the same references (HEAD
// guessed from the bundle's), its commits checked against what the repository has.
TEST(LocalRemoteRules, ABundleIsClonedAndFetchedFromAsGitDoes) {
    TempRepo source = TempRepo::with_commits(2);
    // dev points one commit behind main, and the annotated tag v1 is put on it, so the bundle
    // carries two different branch tips and a tag object.
    source.git({"branch", "dev", "main~1"});
    source.git({"tag", "-a", "-m", "first", "v1", "dev"});
    for (int i = 0; i < 3; ++i) {
        // Three versions of about 4000 bytes that differ in the last digit, which git can pack as
        // deltas of each other.
        source.write("grown.txt", std::string(4000, 'x') + std::to_string(i));
        source.commit_all("grown");
    }
    TempDir target;
    const fs::path whole = target / "all.bundle";
    const fs::path increment = target / "increment.bundle";
    source.git({"bundle", "create", "-q", whole.string(), "--all"});
    // Holds just the last commit and names its parent, the commit with i = 1, as a prerequisite.
    // It can't be used by a repository that lacks that parent.
    source.git({"bundle", "create", "-q", increment.string(), "main~1..main"});
    JobTestApp app;
    auto clone = [&](const std::string& address, const std::string& dest) {
        auto id = jobs::spawn_clone_job(
            jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path, dest, std::nullopt, false},
            jobs::CloneRequest{address, dest, false});
        // A job that couldn't be started gives its error under the same key as a failed one, so
        // the checks can read the answer in one way.
        return id ? app.wait_for_final(*id) : Json{{"error", id.error()}};
    };
    auto fetch = [&](const fs::path& repo) {
        auto id = jobs::spawn_fetch_job(jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path,
                                                       repo.string(), std::nullopt, false});
        return id ? app.wait_for_final(*id) : Json{{"error", id.error()}};
    };

    const fs::path ours = target / "ours";
    const auto cloned = clone(whole.string(), ours.string());
    ASSERT_EQ(cloned["kind"], "cloned") << cloned.dump();
    EXPECT_EQ(cloned["message"], "Cloned into " + ours.string() + ", main checked out.");
    run_git(target.path(), {"clone", "-q", whole.string(), "by-git"});
    // --head adds HEAD to the list, so the branch that each side picked as current is compared
    // too.
    EXPECT_EQ(run_git(ours, {"show-ref", "--head"}), run_git(target / "by-git", {"show-ref", "--head"}));
    EXPECT_EQ(run_git(ours, {"status", "--porcelain"}), "");
    run_git(ours, {"fsck", "--no-progress"});

    // git reaches a bundle by its path alone.
    const auto by_url = clone("file://" + whole.string(), (target / "by-url").string());
    EXPECT_EQ(by_url["kind"], "failed") << by_url.dump();
    EXPECT_NE(
        run_program({"git", "-C", target.path().string(), "clone", "file://" + whole.string(), "by-url"})
            .exit_code,
        0);

    // An empty new clone can't have the prerequisite, so the increment alone isn't enough.
    const auto lacking = clone(increment.string(), (target / "lacking").string());
    // rev-parse ends its output with a newline; the first 40 characters are the commit id without
    // it.
    EXPECT_NE(lacking["error"].get<std::string>().find("Repository lacks these prerequisite commits: " +
                                                       source.git({"rev-parse", "main~1"}).substr(0, 40)),
              std::string::npos)
        << lacking.dump();
    EXPECT_FALSE(fs::exists(target / "lacking"));
    EXPECT_NE(
        run_program({"git", "-C", target.path().string(), "clone", increment.string(), "lacking"}).exit_code,
        0);

    // A fetch of the increment into repositories that have what it needs.
    for (const char* name : {"fetched", "fetched-by-git"}) {
        // --no-local sends the objects through git's transport instead of copying the source's
        // object files.
        run_git(target.path(), {"clone", "-q", "--no-local", source.path_text(), name});
        // This and the next steps take the last commit out again but keep its parent, the bundle's
        // prerequisite. The branch moves back, then origin/HEAD, origin/main and the reflogs,
        // which would keep the commit alive, are removed. gc with --prune=now can then drop it
        // without the usual waiting time.
        run_git(target / name, {"reset", "-q", "--hard", "HEAD~1"});
        run_git(target / name, {"remote", "set-head", "origin", "-d"});
        run_git(target / name, {"update-ref", "-d", "refs/remotes/origin/main"});
        run_git(target / name, {"reflog", "expire", "--expire=now", "--all"});
        run_git(target / name, {"gc", "-q", "--prune=now"});
        // Set last, since the clone had to come from the full source.
        run_git(target / name, {"remote", "set-url", "origin", increment.string()});
    }
    const auto fetched = fetch(target / "fetched");
    EXPECT_EQ(fetched["kind"], "done") << fetched.dump();
    run_git(target / "fetched-by-git", {"fetch", "-q", "origin"});
    // The same references have to come out of the increment, with the last commit taken from the
    // bundle and its history from the repository.
    EXPECT_EQ(run_git(target / "fetched", {"show-ref"}), run_git(target / "fetched-by-git", {"show-ref"}));
    // Checks that the fetched commit joins up with the objects that were already there.
    run_git(target / "fetched", {"fsck", "--no-progress"});
    // As after the fetch from a hiding source, no "morvik-…" entry may stay in .git.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator{target / "fetched" / ".git"})
        if (entry.path().filename().string().starts_with("morvik-")) left.push_back(entry.path());
    EXPECT_TRUE(left.empty());
}

}  // namespace
}  // namespace morvik::test
