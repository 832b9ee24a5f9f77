#include "equiv/outcome.hpp"

#include <gtest/gtest.h>

using morvik::equiv::Outcome;

TEST(Outcome, IsWrittenWithMessageFirstThenCommands) {
    nlohmann::ordered_json json = Outcome{"Created branch x.", {"git branch x", "git checkout x"}};
    EXPECT_EQ(json.dump(), R"({"message":"Created branch x.","commands":["git branch x","git checkout x"]})");
    nlohmann::ordered_json empty = Outcome{"Nothing changed.", {}};
    EXPECT_EQ(empty.dump(), R"({"message":"Nothing changed.","commands":[]})");
}
