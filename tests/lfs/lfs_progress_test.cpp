#include "lfs/lfs_progress.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace morvik::test {
namespace {

TEST(ByteSizeText, WordsEachRange) {
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0 bytes"},       {1, "1 bytes"},      {1023, "1023 bytes"},      {1536, "1 KB"},
        {1048575, "1023 KB"}, {1048576, "1.0 MB"}, {1073741823, "1024.0 MB"}, {1610612736, "1.5 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(lfs::byte_size_text(bytes), text) << bytes;
}

TEST(LfsProgressSink, ReportsReachTheInnermostSinkOfTheThreadOnly) {
    std::vector<std::string> outer, inner;
    lfs::report_lfs_progress("dropped");
    {
        lfs::LfsSinkGuard outer_guard{[&](std::string text) { outer.push_back(std::move(text)); }};
        try {
            lfs::LfsSinkGuard inner_guard{[&](std::string text) { inner.push_back(std::move(text)); }};
            lfs::LfsProgressForwarder{}("inner");
            std::thread([] { lfs::report_lfs_progress("other thread"); }).join();
            throw std::runtime_error("unwind");
        } catch (const std::runtime_error&) {
        }
        lfs::report_lfs_progress("outer");
    }
    lfs::report_lfs_progress("dropped again");
    EXPECT_EQ(inner, std::vector<std::string>{"inner"});
    EXPECT_EQ(outer, std::vector<std::string>{"outer"});
}

}  // namespace
}  // namespace morvik::test
