#include "git/commits/graph_lanes.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace morvik::git {
namespace {

// An id per one-letter name: enough for the lanes, which only compare ids.
git_oid id_of(char name) {
    git_oid id{};
    id.id[0] = static_cast<unsigned char>(name);
    id.id[19] = 0x5a;
    return id;
}

struct Step {
    char commit;
    std::vector<char> parents;
    LaneRecord expected;
};

void expect_lanes(const std::vector<Step>& steps, std::uint64_t lane_count) {
    GraphLanes lanes;
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(1, step.commit));
        std::vector<git_oid> parents;
        for (char p : step.parents) parents.push_back(id_of(p));
        EXPECT_EQ(lanes.assign(id_of(step.commit), parents), step.expected);
    }
    EXPECT_EQ(lanes.slot_count(), lane_count);
}

TEST(GraphLanes, ALinearHistoryStaysInLaneZero) {
    expect_lanes({{'3', {'2'}, {0, {}, {0}, {}}},  //
                  {'2', {'1'}, {0, {0}, {0}, {}}},
                  {'1', {}, {0, {0}, {}, {}}}},
                 1);
}

TEST(GraphLanes, AMergeOpensALaneForItsSecondParentThatJoinsAtTheRoot) {
    // M merges S into B; both come from A. Walk order M, S, B, A.
    expect_lanes({{'M', {'B', 'S'}, {0, {}, {0, 1}, {}}},
                  {'S', {'A'}, {1, {1}, {1}, {0}}},
                  {'B', {'A'}, {0, {0}, {1}, {1}}},
                  {'A', {}, {1, {1}, {}, {}}}},
                 2);
}

TEST(GraphLanes, TwoTipsOnOneParentShareItsLane) {
    expect_lanes({{'X', {'P'}, {0, {}, {0}, {}}},  //
                  {'Y', {'P'}, {1, {}, {0}, {0}}},
                  {'P', {}, {0, {0}, {}, {}}}},
                 2);
}

TEST(GraphLanes, AFreedColumnIsTakenByTheNextCommitThatNeedsOne) {
    // T's first parent is awaited by lane 0 already, so T's own column 1 stays free and its second
    // parent takes it; after the root R, column 0 is free again for the unrelated tip U.
    expect_lanes({{'X', {'P'}, {0, {}, {0}, {}}},
                  {'T', {'P', 'Q'}, {1, {}, {0, 1}, {0}}},
                  {'Q', {}, {1, {1}, {}, {0}}},
                  {'P', {}, {0, {0}, {}, {}}},
                  {'U', {}, {0, {}, {}, {}}}},
                 2);
}

TEST(GraphLanes, PassingCommitsChangesTheSlotsLikeAssigningThem) {
    const std::vector<std::pair<char, std::vector<char>>> history = {
        {'M', {'B', 'S'}}, {'X', {'B'}}, {'S', {'A'}}, {'B', {'A'}}, {'A', {}}};
    for (std::size_t skipped = 0; skipped <= history.size(); ++skipped) {
        SCOPED_TRACE(skipped);
        GraphLanes all, some;
        for (std::size_t i = 0; i < history.size(); ++i) {
            std::vector<git_oid> parents;
            for (char p : history[i].second) parents.push_back(id_of(p));
            LaneRecord expected = all.assign(id_of(history[i].first), parents);
            if (i < skipped)
                some.pass(id_of(history[i].first), parents);
            else
                EXPECT_EQ(some.assign(id_of(history[i].first), parents), expected);
        }
        EXPECT_EQ(some.slot_count(), all.slot_count());
    }
}

}  // namespace
}  // namespace morvik::git
