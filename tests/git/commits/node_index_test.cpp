#include "git/commits/node_index.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace morvik::git {
namespace {

// Ids that share their first bytes collide in the table; the rest are random. Every one added is
// found as its node through the table's growths, and none of the others is.
TEST(NodeIndex, FindsEveryNodeAddedAndNoOther) {
    std::mt19937_64 random(7);
    std::vector<git_oid> ids;
    for (int i = 0; i < 20000; ++i) {
        git_oid id{};
        std::uint64_t words[3] = {i % 3 == 0 ? 42u : random(), random(), random()};
        std::memcpy(id.id, words, GIT_OID_RAWSZ);
        ids.push_back(id);
    }
    NodeIndex index;
    std::vector<git_oid> added;
    for (std::uint32_t node = 0; node < 10000; ++node) {
        added.push_back(ids[node]);
        index.insert(node, added);
    }
    for (std::uint32_t node = 0; node < 20000; ++node) {
        auto found = index.find(ids[node], added);
        if (node < 10000)
            EXPECT_EQ(found, node);
        else
            EXPECT_EQ(found, std::nullopt) << node;
    }
}

}  // namespace
}  // namespace morvik::git
