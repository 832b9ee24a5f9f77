#include "core/panic_hook.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <thread>

#include "core/logging.hpp"
#include "support/temp_dir.hpp"

using namespace morvik;
using morvik::test::read_file;
using morvik::test::TempDir;
using testing::ContainsRegex;
using testing::HasSubstr;

TEST(PanicHookDeathTest, LogsAFaultThatEndsABackgroundThreadThenReportsAsUsual) {
    TempDir dir;
    EXPECT_DEATH(
        {
            if (!configure_logging(dir.path())) std::abort();
            install_panic_hook();
            std::thread([] {
                pthread_setname_np(pthread_self(), "fetch-job");
                throw std::runtime_error("index out of range");
            }).join();
        },
        "terminate called after throwing an instance of 'std::runtime_error'");
    std::string log = read_file(dir / "Morvik.log");
    EXPECT_THAT(
        log, ContainsRegex("^\\[[-0-9]+\\]\\[[:0-9]+\\]\\[morvik_lib::diagnostics\\]\\[INFO\\] Morvik 0.2.0 "
                           "starting\n"));
    EXPECT_THAT(
        log, HasSubstr("[morvik_lib::diagnostics][ERROR] panic: index out of range (thread 'fetch-job')\n"));
}

TEST(RunGuarded, LogsAnEscapingFaultAndAnswersItsMessage) {
    TempDir dir;
    ASSERT_TRUE(configure_logging(dir.path()).has_value());
    EXPECT_TRUE(run_guarded([] {}).has_value());
    auto ran = run_guarded([] { throw std::logic_error("lanes out of order"); });
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error(), "lanes out of order");
    EXPECT_FALSE(run_guarded([] { throw 42; }).has_value());
    std::string log = read_file(dir / "Morvik.log");
    EXPECT_THAT(log, HasSubstr("[ERROR] panic: lanes out of order (thread '"));
    EXPECT_THAT(log, HasSubstr("[ERROR] panic: unknown fault (thread '"));
}
