#include "lfs/lfs_pointer.hpp"

#include <gtest/gtest.h>

namespace morvik::lfs {
namespace {

const std::string oid = "4d7a214614ab2935c943f9e0ff69d22eadbb8f32b1258daaa5e2ca24d17e2393";
const std::string version = "version https://git-lfs.github.com/spec/v1\n";

TEST(FormatPointer, WritesTheThreeLinesAndNothingForAnEmptyContent) {
    EXPECT_EQ(format_pointer({oid, 12345}), version + "oid sha256:" + oid + "\nsize 12345\n");
    EXPECT_EQ(format_pointer({oid, 12345}).size(), 125u + 5u);
    EXPECT_EQ(format_pointer({oid, 0}), "");
    EXPECT_EQ(parse_pointer(format_pointer({oid, 1})), (LfsPointer{oid, 1}));
}

TEST(ParsePointer, AcceptsOnlyTheNarrowForm) {
    const std::string oid_line = "oid sha256:" + oid + "\n";
    std::string upper = oid;
    upper[10] = 'A';
    const std::string padded_size = std::string(1024 - version.size() - oid_line.size() - 7, '0') + "7";
    const struct {
        std::string name, text;
        std::optional<std::uint64_t> size;  // none: not a pointer
    } cases[] = {
        {"written", version + oid_line + "size 12\n", 12},
        {"size 0", version + oid_line + "size 0\n", 0},
        {"size first", version + "size 12\n" + oid_line, 12},
        {"legacy version", "version https://hawser.github.com/spec/v1\n" + oid_line + "size 12\n", 12},
        {"leading zeros", version + oid_line + "size 007\n", 7},
        {"largest size", version + oid_line + "size 18446744073709551615\n", 18446744073709551615u},
        {"exactly 1024 bytes", version + oid_line + "size " + padded_size + "\n", 7},
        {"1025 bytes", version + oid_line + "size 0" + padded_size + "\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"size too large", version + oid_line + "size 18446744073709551616\n", std::nullopt},
        {"signed size", version + oid_line + "size +12\n", std::nullopt},
        {"trailing blank", version + oid_line + "size 12 \n", std::nullopt},
        {"duplicate oid", version + oid_line + oid_line + "size 12\n", std::nullopt},
        {"duplicate size", version + oid_line + "size 12\nsize 12\n", std::nullopt},
        {"extra line feed", version + oid_line + "size 12\n\n", std::nullopt},
        {"no final line feed", version + oid_line + "size 12", std::nullopt},
        {"CR LF", "version https://git-lfs.github.com/spec/v1\r\noid sha256:" + oid + "\r\nsize 12\r\n",
         std::nullopt},
        {"upper-case digit", version + "oid sha256:" + upper + "\nsize 12\n", std::nullopt},
        {"63 digits", version + "oid sha256:" + oid.substr(1) + "\nsize 12\n", std::nullopt},
        {"65 digits", version + "oid sha256:" + oid + "0\nsize 12\n", std::nullopt},
        {"other prefix", version + "oid sha512:" + oid + "\nsize 12\n", std::nullopt},
        {"no size", version + oid_line, std::nullopt},
        {"extension key", version + "ext-0-foo sha256:" + oid + "\n" + oid_line + "size 12\n", std::nullopt},
        {"not UTF-8", version + oid_line + "size 12\n" + "x\xff\n", std::nullopt},
        {"other version", "version https://example.com/spec/v1\n" + oid_line + "size 12\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parse_pointer(c.text);
        ASSERT_EQ(parsed.has_value(), c.size.has_value());
        if (parsed) {
            EXPECT_EQ(*parsed, (LfsPointer{oid, *c.size}));
        }
    }
}

}  // namespace
}  // namespace morvik::lfs
