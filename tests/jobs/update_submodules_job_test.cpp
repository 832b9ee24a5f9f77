// The submodule update job against local-path submodules: its events and its final snapshot.
#include <gtest/gtest.h>

#include "jobs/job_registry.hpp"
#include "jobs/job_test_app.hpp"
#include "jobs/repo_job.hpp"
#include "submodules/submodule_fixture.hpp"

namespace morvik::test {
namespace {

// Runs can follow one another on the same superproject because each waits for its final event
// before it returns, so the next one starts from the state the last one left.
struct UpdateJob {
    submodules::test::Superproject fx;
    JobTestApp app;
    // An empty list stands for every submodule that is off its recorded commit. A failed start
    // throws because gtest's fatal assertions cannot be used in a function that returns a value.
    JobTestApp::Json run(std::vector<std::string> paths) {
        auto id = jobs::spawn_repo_job(jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path,
                                                      fx.top.path_text(), std::nullopt, false},
                                       jobs::UpdateSubmodulesJob{std::move(paths)});
        if (!id) throw std::runtime_error(id.error());
        auto final_event = app.wait_for_final(*id);
        EXPECT_EQ(app.events_of(*id).front()["message"], "Updating submodules…");
        return final_event;
    }
};

TEST(UpdateSubmodulesJob, MovesEveryMovedRowOrThePickedOnes) {
    UpdateJob job;
    job.fx.in("plain", {"checkout", "-q", "HEAD~1"});
    // Detaching first keeps the next commit off any branch; otherwise the commit would move the
    // branch along and there would be nothing to rescue.
    job.fx.in("libs/core", {"checkout", "-q", "--detach"});
    job.fx.in("libs/core", {"commit", "-q", "--allow-empty", "-m", "moved"});
    // Git may print more than seven digits to keep a short hash unique, and it ends the line with
    // a newline, so the result is cut to seven.
    const std::string plain = job.fx.plain.git({"rev-parse", "--short=7", "main"}).substr(0, 7);
    const std::string core = job.fx.outer.git({"rev-parse", "--short=7", "main"}).substr(0, 7);

    auto picked = job.run({"plain"});
    ASSERT_EQ(picked["kind"], "synced") << picked.dump();
    EXPECT_EQ(picked["message"], "Updated 1 submodule: plain (to " + plain + ").");
    EXPECT_EQ(picked["commands"], JobTestApp::Json::array({"git submodule update --init -- plain"}));
    EXPECT_EQ(picked["snapshot"]["path"], job.fx.top.path_text());
    // A '+' marks a submodule whose checked-out commit differs from the recorded one; libs/core
    // was not picked, so it must still show it.
    EXPECT_NE(job.fx.top.git({"submodule", "status", "--recursive"}).find('+'), std::string::npos);

    // the moved commit of libs/core is on no branch, so it is kept first
    auto every = job.run({});
    ASSERT_EQ(every["kind"], "synced") << every.dump();
    // The count is 1, not 2, because the first run already put plain back in step. Only the start
    // is compared, as the text after the semicolon goes on about the kept commit.
    EXPECT_TRUE(
        every["message"].get<std::string>().starts_with("Updated 1 submodule: libs/core (to " + core + "; "))
        << every.dump();
    EXPECT_EQ(job.fx.top.git({"submodule", "status", "--recursive"}).find('+'), std::string::npos);
    EXPECT_EQ(job.run({})["message"], "Every submodule is at its recorded commit already.");
    // The claim can be taken again, so the finished runs have let go of the repository.
    EXPECT_TRUE(job.app.state().jobs->claim_repository(job.fx.top.path_text()).has_value());
}

}  // namespace
}  // namespace morvik::test

namespace morvik::test {
namespace {

// A pull that records a new commit for a submodule in step brings it along.
TEST(UpdateSubmodulesJob, APullBringsAlongTheSubmodulesInStep) {
    submodules::test::Superproject fx;
    // The order matters: the older commit of plain is recorded, the clone is made, and then the
    // newer one is recorded. The clone thus starts in step and has exactly one submodule change to
    // pull.
    fx.in("plain", {"checkout", "-q", "HEAD~1"});
    fx.top.git({"commit", "-q", "-am", "plain back"});
    TempDir dir;
    const auto local = dir / "local";
    submodules::test::sub_git(fx.top,
                              {"clone", "-q", "--recurse-submodules", fx.top.path_text(), local.string()});
    fx.in("plain", {"checkout", "-q", "main"});
    fx.top.git({"commit", "-q", "-am", "plain forward"});
    JobTestApp app;
    auto id = jobs::spawn_repo_job(jobs::JobStart{&app, app.state().jobs, app.state().known_hosts_path,
                                                  local.string(), std::nullopt, false},
                                   jobs::PullJob{"main"});
    ASSERT_TRUE(id.has_value()) << id.error();
    auto synced = app.wait_for_final(*id);
    ASSERT_EQ(synced["kind"], "synced") << synced.dump();
    const std::string plain = fx.plain.git({"rev-parse", "main"}).substr(0, 7);
    // The message also reports the pull itself, so only the part about submodules is searched for.
    EXPECT_NE(synced["message"].get<std::string>().find("Submodules followed 1 submodule: plain (to " +
                                                        plain + ")."),
              std::string::npos)
        << synced.dump();
    EXPECT_EQ(run_git(local, {"submodule", "status", "--recursive"}).find('+'), std::string::npos);
}

}  // namespace
}  // namespace morvik::test
