/*
 * Holds the tool descriptors to a stored JSON text and checks how the optional worktree argument
 * is described across the tools.
 */
#include "agent_tools/tool_catalogue.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "source_dir.hpp"

namespace morvik::agent_tools {
namespace {

// Read from the source tree when the test runs. A file that can't be opened gives an empty text,
// so the comparison fails instead of passing unseen.
std::string catalogue_file() {
    std::ifstream in{std::string(MORVIK_SOURCE_DIR) + "/tests/agent_tools/tool_catalogue.json"};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ToolDescriptors, AreTheFixedCatalogueByteForByte) {
    // dump() without an indent writes compact JSON, so a line break at the end of the file is
    // already a difference.
    EXPECT_EQ(tool_descriptors().dump(), catalogue_file());
    EXPECT_EQ(tool_descriptors(), tool_descriptors());
}

TEST(ToolDescriptors, GiveWorktreeToEveryRepositoryToolButTheWorktreeTools) {
    int with_worktree = 0;
    for (const auto& tool : tool_descriptors()) {
        const auto& schema = tool["inputSchema"];
        const std::string name = tool["name"];
        SCOPED_TRACE(name);
        if (schema["properties"].contains("worktree") && name != "remove_worktree") {
            ++with_worktree;
            EXPECT_EQ(schema["properties"]["worktree"]["description"],
                      "A linked worktree's name (list_worktrees): act in its folder instead of the main one. "
                      "Leave out for the main folder.");
        }
        if (schema.contains("required") && name != "remove_worktree") {
            for (const auto& key : schema["required"]) EXPECT_NE(key, "worktree");
        }
    }
    // The exact count catches a tool that loses the argument, which the loop would just pass over.
    EXPECT_EQ(with_worktree, 29);
}

}  // namespace
}  // namespace morvik::agent_tools
