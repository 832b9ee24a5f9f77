/*
 * Checks that to_hex() keeps leading zeros, treats high bytes as unsigned and turns empty input
 * into empty text.
 */
#include "core/hex.hpp"

#include <gtest/gtest.h>

#include <array>

using namespace morvik;

TEST(ToHex, WritesTwoLowerCaseDigitsAByte) {
    const std::array<std::uint8_t, 3> bytes{0x00, 0xAB, 0x10};
    EXPECT_EQ(to_hex(bytes), "00ab10");
    EXPECT_EQ(to_hex(std::string_view("\xff\x01", 2)), "ff01");
    EXPECT_EQ(to_hex(std::string_view()), "");
}
