// The one table of tools against the rules' groups and the catalogue, and the frame refusing a
// row the rules cannot decide.
#include "agent_tools/tool_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "agent/tool_groups.hpp"
#include "agent_tools/tool_call.hpp"
#include "agent_tools/tool_catalogue.hpp"
#include "recording_host.hpp"
#include "support/temp_repo.hpp"

namespace morvik::agent_tools {
namespace {

using Json = nlohmann::json;

TEST(ToolTable, AgreesWithTheCatalogueAndTheGroups) {
    std::vector<std::string> catalogue;
    for (const auto& tool : tool_descriptors()) catalogue.push_back(tool["name"]);
    std::vector<std::string> rows;
    std::set<std::string> open_to_all;
    for (const ToolRow& row : tool_rows()) {
        rows.emplace_back(row.name);
        SCOPED_TRACE(std::string(row.name));
        if (row.rule == ToolRule::None)
            open_to_all.emplace(row.name);
        else
            EXPECT_NE(agent::tool_group_of(row.name), nullptr);
    }
    // Vectors, not sets: the table has to keep the catalogue's order as well as its names.
    EXPECT_EQ(rows, catalogue);
    EXPECT_EQ(open_to_all, (std::set<std::string>{"list_repositories", "library_status", "introduce"}));
    // The other direction: the loop above finds a group for each row with a rule, this one finds a
    // row for each tool in a group.
    for (const auto& group : agent::tool_groups)
        for (auto tool : group.tools) {
            const ToolRow* row = find_tool(tool);
            // Stops here on a missing row, because the next line reads through the pointer.
            ASSERT_NE(row, nullptr) << tool;
            EXPECT_EQ(row->rule, ToolRule::Group) << tool;
        }
}

// Tells a refusal before the work from an error after it.
bool made_up_ran = false;
Result<Json> made_up_work(const AgentHost&, const Json&) {
    made_up_ran = true;
    return Json{{"ran", true}};
}

TEST(ToolTable, ARowInNoGroupNeverRuns) {
    test::TempRepo repo = test::TempRepo::with_commits(1);
    RecordingHost host;
    // The repository itself allows made_up, so the refusal below can't be put down to a missing
    // permission.
    host.repos.push_back(
        {"r1", "app", "Work \u203a app", repo.path_text(), {{"made_up", agent::Mode::Allow}}});
    const ToolRow made_up{"made_up", made_up_work};
    auto answer = run_tool_row(host, made_up, Json{{"repo_id", "r1"}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "made_up is in no group of agent access, so no rule lets it run");
    EXPECT_FALSE(made_up_ran);
    // The user isn't asked either, since no answer could let the call run.
    EXPECT_TRUE(host.dialogs.empty());
}

}  // namespace
}  // namespace morvik::agent_tools
