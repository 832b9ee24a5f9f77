#include "core/uuid.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace morvik;

TEST(NewUuidV4, IsAHyphenatedLowerCaseVersionFourUuid) {
    std::string first = new_uuid_v4();
    EXPECT_THAT(first,
                testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    EXPECT_EQ(first.size(), 36u);
    EXPECT_NE(new_uuid_v4(), first);
}
