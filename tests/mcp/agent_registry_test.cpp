#include "mcp/agent_registry.hpp"

#include <gtest/gtest.h>

#include <atomic>

using namespace morvik;
using namespace morvik::mcp;

namespace {

// Counts aborts in a variable of the test, held by reference, so several tasks can share one
// counter that must outlive their use.
class CountedTask : public AgentTask {
public:
    explicit CountedTask(std::atomic<int>& aborts) : aborts_(aborts) {}
    void abort() override { ++aborts_; }

private:
    std::atomic<int>& aborts_;
};

// Keeps the order of the registry's list, which the expected values take to be the order of
// registration.
std::vector<std::string> labels(AgentRegistry& registry) {
    std::vector<std::string> out;
    for (const auto& row : connected_agents(registry)) out.push_back(row.label);
    return out;
}

TEST(AgentRegistry, NumbersAgentsFromOneAndRefusesAFifthNamingTheOthers) {
    AgentRegistry registry;
    // The label drops the "_agent" or "_cli_agent" ending and adds the last part of the folder:
    // "lark_agent" in "C:\work\atlas\" becomes "lark · atlas". Without a name it is "agent", the
    // folder "/" adds nothing, and "C:\" adds "C:". Endings are cut repeatedly, so "x_agent_agent"
    // becomes "x".
    EXPECT_EQ(register_agent(registry, {"lark_agent", "C:\\work\\atlas\\", std::nullopt}).value(), 1u);
    EXPECT_EQ(register_agent(registry, {"lark_cli_agent", std::nullopt, std::nullopt}).value(), 2u);
    EXPECT_EQ(register_agent(registry, {std::nullopt, "/", std::nullopt}).value(), 3u);
    EXPECT_EQ(register_agent(registry, {"x_agent_agent", "C:\\", std::nullopt}).value(), 4u);
    auto fifth = register_agent(registry, {"late", std::nullopt, std::nullopt});
    ASSERT_FALSE(fifth.has_value());
    EXPECT_EQ(
        fifth.error(),
        "Morvik already has 4 agents connected (lark \u00b7 atlas, lark, agent, x \u00b7 C:): close one, or "
        "wait for one to finish.");
    // A refusal uses no id; one that left frees a place but not its id.
    remove_agent(registry, 2);
    EXPECT_EQ(register_agent(registry, {}).value(), 5u);
    EXPECT_EQ(connected_agent_count(registry), 4u);
}

TEST(AgentRegistry, LabelsTellAgentsWithTheSameNameApartBySessionOrId) {
    AgentRegistry registry;
    // All three would be "lark · atlas". The first four characters of the session tell them apart,
    // "abcd" and "abcx" here, and an agent without a session gets its id instead.
    register_agent(registry, {"lark", "/w/atlas", "abcdef"});
    register_agent(registry, {"lark", "/w/atlas", "abcxyz"});
    register_agent(registry, {"lark", "/w/atlas", std::nullopt});
    const auto client_only = register_agent(registry, {}).value();
    // A client name is shown as it stands, underscore included, and needs no suffix because no
    // other agent shares it.
    set_agent_client(registry, client_only, "Lark_Desk");
    EXPECT_EQ(labels(registry),
              (std::vector<std::string>{"lark \u00b7 atlas #abcd", "lark \u00b7 atlas #abcx",
                                        "lark \u00b7 atlas #3", "Lark_Desk"}));
    EXPECT_EQ(agent_label(registry, 3), "lark \u00b7 atlas #3");
    EXPECT_EQ(agent_label(registry, 99), std::nullopt);
}

TEST(AgentRegistry, NamesAreCollapsedCutAndNeverEmpty) {
    AgentRegistry registry;
    const auto id = register_agent(registry, {"lark", "/w/atlas", std::nullopt}).value();
    EXPECT_EQ(set_agent_label(registry, id, "  Night   shift\n").value(), "Night shift");
    EXPECT_EQ(labels(registry), std::vector<std::string>{"Night shift"});  // no folder part
    // 100 letters are cut to 60, and the answer is the name as stored, not as given.
    EXPECT_EQ(set_agent_label(registry, id, std::string(100, 'n')).value(), std::string(60, 'n'));
    // A no-break space and a tab count as blank too. The refused name changes nothing: the next
    // check still finds the 60 letters.
    EXPECT_EQ(set_agent_label(registry, id, " \u00a0\t").error(), "the name must not be empty");
    EXPECT_EQ(labels(registry), std::vector<std::string>{std::string(60, 'n')});
    EXPECT_EQ(set_agent_label(registry, 42, "Away").value(), "Away");  // answered, though nobody has the id
}

TEST(AgentRegistry, DisconnectingAbortsTheTaskWhileLeavingDoesNot) {
    AgentRegistry registry;
    std::atomic<int> aborts = 0;
    const auto first = register_agent(registry, {}).value();
    const auto second = register_agent(registry, {}).value();
    const auto third = register_agent(registry, {}).value();
    // False means that no task was ended, not that the agent was unknown: it is removed all the
    // same, which is why the attach that follows comes too late.
    EXPECT_FALSE(disconnect_agent_by_id(registry, third));  // no task yet: removed, nothing to abort
    EXPECT_FALSE(attach_agent_task(registry, third, std::make_shared<CountedTask>(aborts)));
    EXPECT_EQ(aborts, 1);  // its task, attached too late, is ended
    EXPECT_TRUE(attach_agent_task(registry, first, std::make_shared<CountedTask>(aborts)));
    EXPECT_TRUE(attach_agent_task(registry, second, std::make_shared<CountedTask>(aborts)));
    // Here the agent leaves by itself, so its attached task is dropped without an abort and the
    // count stays at 1.
    remove_agent(registry, first);
    EXPECT_EQ(aborts, 1);
    EXPECT_TRUE(disconnect_agent_by_id(registry, second));
    EXPECT_EQ(aborts, 2);
    // The agent is already gone, so a second disconnect finds nothing and aborts nothing.
    EXPECT_FALSE(disconnect_agent_by_id(registry, second));
    register_agent(registry, {});
    // The three ids above are used up, so the agent just registered has id 4.
    attach_agent_task(registry, 4, std::make_shared<CountedTask>(aborts));
    disconnect_all_agents(registry);
    // One more than before: agent 4 was the last one connected, and the tasks of those that left
    // earlier are not aborted again.
    EXPECT_EQ(aborts, 3);
    EXPECT_EQ(connected_agent_count(registry), 0u);
    // Must also cope with an empty registry.
    disconnect_all_agents(registry);
}

TEST(AgentRegistry, KeepsTheSessionAnswerOfEachConnection) {
    AgentRegistry registry;
    const auto id = register_agent(registry, {std::nullopt, std::nullopt, "s-1"}).value();
    // No answer yet is kept apart from an answer of false; an unknown id gives the same empty
    // result.
    EXPECT_EQ(session_answer(registry, id), std::nullopt);
    record_session_answer(registry, id, true);
    EXPECT_EQ(session_answer(registry, id), true);
    EXPECT_EQ(agent_session(registry, id), "s-1");
    EXPECT_EQ(session_answer(registry, 7), std::nullopt);
    const std::string row = json::write_json(json::encode(connected_agents(registry)), json::Layout::Compact);
    // The comparison stops before the value of "since", so the test need not know it. The missing
    // folder is written as null, not left out.
    EXPECT_TRUE(row.starts_with(
        R"([{"id":1,"label":"agent","folder":null,"session":"s-1","confirmed":true,"since":)"))
        << row;
}

}  // namespace
