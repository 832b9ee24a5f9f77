#include "library/agent_repo_views.hpp"

#include <gtest/gtest.h>

#include "agent/effective_rules.hpp"
#include "support/temp_repo.hpp"

namespace morvik::library {
namespace {

using agent::Mode;
using Json = nlohmann::json;

RepoEntry entry(const std::string& id, const std::string& profile, std::optional<std::string> project,
                const std::string& path) {
    return {id,           profile, std::move(project), "repo-" + id, path, std::nullopt, std::nullopt,
            std::nullopt, {}};
}

// Profile Work with "api" in project Apps and "tools" loose, and "orphan" whose profile is gone.
Library sample(const std::string& api_path = "/src/api") {
    Library library;
    library.profiles.push_back(
        {"p", "Work", "#fff", std::nullopt, false, std::nullopt, std::nullopt, false, {}});
    library.projects.push_back({"j", "p", "Apps", std::nullopt, std::nullopt, std::nullopt, {}});
    library.repos = {entry("api", "p", "j", api_path), entry("tools", "p", std::nullopt, "/src/gone"),
                     entry("orphan", "x", std::nullopt, "/src/orphan")};
    return library;
}

std::vector<std::string> ids(const std::vector<AgentRepoView>& views) {
    std::vector<std::string> out;
    for (const auto& view : views) out.push_back(view.id);
    return out;
}

TEST(AgentRepoViews, ShowOnlyRepositoriesWhoseReadToolsAreAllowed) {
    agent::AgentAccess access;
    access.morvik = {{"read", Mode::Allow}};
    access.repos["tools"] = {{"read", Mode::Off}};
    access.repos["api"] = {{"fetch", Mode::Allow}, {"push", Mode::Ask}, {"stash_drop", Mode::Off}};
    // A session that opens tools, and lowers api's fetch.
    access.sessions["s"] = {
        "", std::nullopt, 0, 0, {{"tools", {{"read", Mode::Allow}}}, {"api", {{"fetch", Mode::Ask}}}}};
    const Library library = sample();

    EXPECT_EQ(ids(repository_tool_access(library, access, {})), (std::vector<std::string>{"api", "orphan"}));
    EXPECT_EQ(ids(repository_tool_access(library, access, {"s", false})),
              (std::vector<std::string>{"api", "orphan"}));
    auto granted = repository_tool_access(library, access, {"s", true});
    EXPECT_EQ(ids(granted), (std::vector<std::string>{"api", "tools", "orphan"}));
    EXPECT_EQ(agent::mode_of(repository_tool_access(library, access, {"s", false})[0].rules, "fetch"),
              Mode::Ask);

    auto views = repository_tool_access(library, access, {});
    EXPECT_EQ(views[0].place, "Work \u203a Apps \u203a repo-api");
    EXPECT_EQ(views[1].place, "? \u203a repo-orphan");
    const Json rows = repository_list_rows(views, std::nullopt, std::nullopt);
    EXPECT_EQ(rows[0]["allowed"],
              Json::parse(R"(["commit_detail","commit_log","fetch","file_diff","lfs_status",
        "list_locks","list_refs","list_stashes","list_submodules","list_worktrees","working_changes"])"));
    EXPECT_EQ(rows[0]["asks_first"], Json::parse(R"(["push"])"));
    EXPECT_EQ(rows[0]["path"], "/src/api");
    EXPECT_EQ(rows[0].size(), 6u);
}

TEST(AgentRepoViews, ListFiltersMatchTheProfileOrProjectExactly) {
    agent::AgentAccess access;
    access.morvik = {{"read", Mode::Allow}};
    auto views = repository_tool_access(sample(), access, {});
    auto listed = [&](std::optional<std::string> profile, std::optional<std::string> project) {
        std::vector<std::string> out;
        for (const auto& row : repository_list_rows(views, profile, project)) out.push_back(row["id"]);
        return out;
    };
    EXPECT_EQ(listed("Work", std::nullopt), (std::vector<std::string>{"api", "tools"}));
    EXPECT_EQ(listed("work", std::nullopt), std::vector<std::string>{});
    EXPECT_EQ(listed("?", std::nullopt), std::vector<std::string>{"orphan"});
    EXPECT_EQ(listed(std::nullopt, "Apps"), std::vector<std::string>{"api"});
    EXPECT_EQ(listed("Work", "repo-tools"), std::vector<std::string>{});  // outside any project
}

TEST(AgentRepoViews, StatusRowsReportEachRepositoryOrItsError) {
    test::TempRepo repo = test::TempRepo::with_commits(1);
    agent::AgentAccess access;
    access.morvik = {{"read", Mode::Allow}};
    Library library = sample(repo.path().string());
    library.repos.pop_back();
    const Json rows = repository_status_rows(repository_tool_access(library, access, {}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["id"], "api");
    EXPECT_EQ(rows[0]["status"]["current_branch"], "main");
    EXPECT_FALSE(rows[0].contains("error"));
    EXPECT_EQ(rows[1]["id"], "tools");
    EXPECT_TRUE(rows[1]["error"].get<std::string>().starts_with("could not open /src/gone")) << rows[1];
}

}  // namespace
}  // namespace morvik::library
