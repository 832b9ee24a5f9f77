/*
 * Pins down how texts are cut into lines, how one side is compared with the base, and how base,
 * ours and theirs become a list of regions. The inputs are literal strings, so no repository is
 * set up. Expected regions are written in cut lines, with the endings already gone. The table
 * tests put the row's text or name in the trace, so a failure shows which row broke.
 */
#include "conflicts/conflict_regions.hpp"

#include <gtest/gtest.h>

#include "conflicts/side_hunks.hpp"

namespace morvik::conflicts {
namespace {

using K = RegionKind;

TEST(TextLines, CutsAtLineFeedsAndDropsCarriageReturnsAtTheEnd) {
    // Text after the last line feed still counts as a line, so the first row gives four. A lone
    // line feed is one empty line, while an empty text has no lines at all.
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"a\r\nb\n\nc", {"a", "b", "", "c"}},
        {"", {}},
        {"\n", {""}},
        {"a\r\r\n", {"a"}},
        {"a\nb\n", {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text_lines(c.text), c.lines);
    }
    // Joining ends the last line with a line feed too, so a text that lacked one gains it when cut
    // and joined.
    EXPECT_EQ(join_lines({"a", "", "b"}), "a\n\nb\n");
    EXPECT_EQ(join_lines({}), "");
}

TEST(SideHunks, GiveBaseRangesAndTheSideLines) {
    auto hunks = side_hunks("a\nb\nc\n", "a\nB\nc\nd\n");
    ASSERT_TRUE(hunks.has_value()) << hunks.error();
    ASSERT_EQ(hunks->size(), 2u);
    EXPECT_EQ((*hunks)[0].start, 1u);
    EXPECT_EQ((*hunks)[0].end, 2u);
    EXPECT_EQ((*hunks)[0].lines, Lines{"B"});
    EXPECT_EQ((*hunks)[1].start, 3u);  // an insertion after the last line
    EXPECT_EQ((*hunks)[1].end, 3u);
    EXPECT_EQ((*hunks)[1].lines, Lines{"d"});
}

struct RegionCase {
    std::string name, base, ours, theirs;
    std::vector<ConflictRegion> regions;
};

TEST(BuildRegions, CutsTheThreeVersionsIntoRegions) {
    // Same regions carry their lines in base alone. Two common lines between conflicts are folded
    // into all three sides of one conflict, while four stay a Same region. In the last row the cut
    // lines are equal on all sides and the region is still Ours, so the comparison sees the
    // carriage returns that the cut lines no longer show.
    const RegionCase cases[] = {
        {"three equal texts", "a\nb\n", "a\nb\n", "a\nb\n", {{K::Same, {"a", "b"}, {}, {}}}},
        {"three empty texts", "", "", "", {}},
        {"changes on either side apart",
         "a\nb\nc\nd\ne\n",
         "a\nB\nc\nd\ne\n",
         "a\nb\nc\nD\ne\n",
         {{K::Same, {"a"}, {}, {}},
          {K::Ours, {"b"}, {"B"}, {"b"}},
          {K::Same, {"c"}, {}, {}},
          {K::Theirs, {"d"}, {"d"}, {"D"}},
          {K::Same, {"e"}, {}, {}}}},
        {"the same change on both sides",
         "a\nb\nc\n",
         "a\nB\nc\n",
         "a\nB\nc\n",
         {{K::Same, {"a"}, {}, {}}, {K::Both, {"b"}, {"B"}, {"B"}}, {K::Same, {"c"}, {}, {}}}},
        {"a conflict split into common runs",
         "x\n",
         "p\nq\nr\n",
         "p\nQ\nr\n",
         {{K::Both, {}, {"p"}, {"p"}}, {K::Conflict, {"x"}, {"q"}, {"Q"}}, {K::Both, {}, {"r"}, {"r"}}}},
        {"different insertions at one place",
         "a\nz\n",
         "a\nm\nn\nz\n",
         "a\nm\nN\nz\n",
         {{K::Same, {"a"}, {}, {}},
          {K::Both, {}, {"m"}, {"m"}},
          {K::Conflict, {}, {"n"}, {"N"}},
          {K::Same, {"z"}, {}, {}}}},
        {"a deletion against a change is not split",
         "a\nb\nc\n",
         "a\nc\n",
         "a\nB\nc\n",
         {{K::Same, {"a"}, {}, {}}, {K::Conflict, {"b"}, {}, {"B"}}, {K::Same, {"c"}, {}, {}}}},
        {"conflicts two lines apart are joined",
         "1\n2\n3\n4\n",
         "o1\n2\n3\no4\n",
         "t1\n2\n3\nt4\n",
         {{K::Conflict, {"1", "2", "3", "4"}, {"o1", "2", "3", "o4"}, {"t1", "2", "3", "t4"}}}},
        {"conflicts four lines apart stay apart",
         "1\n2\n3\n4\n5\n6\n",
         "o1\n2\n3\n4\n5\no6\n",
         "t1\n2\n3\n4\n5\nt6\n",
         {{K::Conflict, {"1"}, {"o1"}, {"t1"}},
          {K::Same, {"2", "3", "4", "5"}, {}, {}},
          {K::Conflict, {"6"}, {"o6"}, {"t6"}}}},
        {"a one-sided change between conflicts keeps them apart",
         "1\n2\n3\n4\n5\n6\n7\n8\n9\n",
         "o1\n2\n3\n4\n5\n6\n7\n8\no9\n",
         "t1\n2\n3\n4\nT5\n6\n7\n8\nt9\n",
         {{K::Conflict, {"1"}, {"o1"}, {"t1"}},
          {K::Same, {"2", "3", "4"}, {}, {}},
          {K::Theirs, {"5"}, {"5"}, {"T5"}},
          {K::Same, {"6", "7", "8"}, {}, {}},
          {K::Conflict, {"9"}, {"o9"}, {"t9"}}}},
        {"an insertion right after a change falls into its group",
         "a\nb\nc\n",
         "a\nB\nc\n",
         "a\nb\nnew\nc\n",
         {{K::Same, {"a"}, {}, {}}, {K::Conflict, {"b"}, {"B"}, {"b", "new"}}, {K::Same, {"c"}, {}, {}}}},
        {"line endings count as a change",
         "a\r\nb\r\n",
         "a\nb\n",
         "a\r\nb\r\n",
         {{K::Ours, {"a", "b"}, {"a", "b"}, {"a", "b"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto regions = build_regions(c.base, c.ours, c.theirs);
        ASSERT_TRUE(regions.has_value()) << regions.error();
        EXPECT_EQ(*regions, c.regions);
    }
}

TEST(BuildRegions, WritesRegionsWithTheirKeysInOrder) {
    // Theirs equals the base here, and the expected JSON still spells out its lines.
    auto regions = build_regions("a\n", "b\n", "a\n");
    ASSERT_TRUE(regions.has_value());
    EXPECT_EQ(json::write_json(json::encode(*regions), json::Layout::Compact),
              R"([{"kind":"ours","base":["a"],"ours":["b"],"theirs":["a"]}])");
}

}  // namespace
}  // namespace morvik::conflicts
