// The end of the program stops the jobs: a job waiting for an answer finds its question
// cancelled and ends, and the stop waits for its thread, not longer than it is told.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "job_test_app.hpp"
#include "jobs/job_registry.hpp"
#include "jobs/job_thread.hpp"

namespace morvik::jobs {
namespace {

TEST(StopJobs, CancelsAJobWaitingForAnAnswerAndWaitsForItsThread) {
    test::JobTestApp app;
    std::atomic<bool> asked = false, answered = true, ended = false;
    auto started = spawn_job(JobStart{&app, app.state().jobs, {}, app.data().path().string(), {}, false},
                             [&](RunningJob& job) {
                                 asked = true;
                                 answered = job.answers().receive().has_value();
                                 job.finish(FailedEvent{"cancelled"});
                                 ended = true;
                             });
    ASSERT_TRUE(started.has_value()) << started.error();
    while (!asked) std::this_thread::yield();
    EXPECT_TRUE(app.state().jobs->stop_jobs(std::chrono::seconds(30)));
    EXPECT_TRUE(ended) << "stopped only once the thread ended";
    EXPECT_FALSE(answered);
    EXPECT_EQ(app.wait_for_final(*started)["kind"], "failed");
    // A job that starts while the program stops has no channel to wait on either.
    auto late = spawn_job(JobStart{&app, app.state().jobs, {}, app.data().path().string(), {}, false},
                          [&](RunningJob& job) {
                              answered = job.answers().receive().has_value();
                              job.finish(FailedEvent{"cancelled"});
                          });
    ASSERT_TRUE(late.has_value());
    EXPECT_TRUE(app.state().jobs->stop_jobs(std::chrono::seconds(30)));
    EXPECT_FALSE(answered);
}

TEST(StopJobs, GivesUpOnAJobThatDoesNotEndWithinTheLimit) {
    test::JobTestApp app;
    std::atomic<bool> release = false;
    auto started = spawn_job(JobStart{&app, app.state().jobs, {}, app.data().path().string(), {}, false},
                             [&](RunningJob& job) {
                                 while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                 job.finish(FailedEvent{"done"});
                             });
    ASSERT_TRUE(started.has_value());
    EXPECT_FALSE(app.state().jobs->stop_jobs(std::chrono::milliseconds(50)));
    release = true;
    EXPECT_TRUE(app.state().jobs->stop_jobs(std::chrono::seconds(30)));
}

}  // namespace
}  // namespace morvik::jobs
