// The registry of connected agents: registration, what agents say about themselves, labels,
// and ending connections.
#include "mcp/agent_registry.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "core/clock.hpp"
#include "core/nul_in_text.hpp"
#include "core/unicode_text.hpp"

namespace morvik::mcp {
namespace {

// Keeps the list of connected agents and works out the names they are shown by. A connection
// registers for an id, attaches its task, may then set a client name or a label, and leaves either
// by removing itself or by being disconnected. The functions that take the registry lock it anew
// and search by id, so a call for an agent already gone finds nothing. Display labels are computed
// from the whole current list at each call, not stored. Tasks are aborted only after the lock is
// released.
constexpr std::size_t max_label_length = 60;

// The pointer leads into the vector: use it only while the registry is locked and before anything
// is added or erased.
ConnectedAgent* find_agent(std::vector<ConnectedAgent>& agents, std::uint64_t id) {
    auto found = std::find_if(agents.begin(), agents.end(), [id](const auto& a) { return a.id == id; });
    return found == agents.end() ? nullptr : &*found;
}

std::string chosen_name(const ConnectedAgent& agent) {
    if (agent.agent) {
        std::string_view name = *agent.agent;
        if (name.ends_with("_agent")) name.remove_suffix(6);
        // Keeps what stands before the first underscore: "helper_2_agent" gives "helper". A name
        // without one stays whole.
        return std::string(name.substr(0, name.find('_')));
    }
    if (agent.client) return *agent.client;
    return "agent";
}

// The last part of the folder, backslashes read as slashes and trailing slashes dropped.
std::string folder_part(std::string folder) {
    // For example "C:\work\shop\" becomes "C:/work/shop/" and gives "shop"; "/" alone gives an
    // empty text, which agent_base_name leaves out.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    auto slash = folder.rfind('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

std::vector<std::string> base_names(const std::vector<ConnectedAgent>& agents) {
    std::vector<std::string> names;
    for (const auto& agent : agents) names.push_back(agent_base_name(agent));
    return names;
}

// Labels in registration order: a base name shared by several agents gets the first four
// characters of the session, or the id, as a suffix.
std::vector<std::string> display_labels(const std::vector<ConnectedAgent>& agents) {
    auto names = base_names(agents);
    // Counted in a pass of its own, because whether the first agent needs a suffix depends on
    // those after it.
    std::map<std::string, std::size_t> counts;
    for (const auto& name : names) ++counts[name];
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < agents.size(); ++i) {
        if (counts[names[i]] == 1) {
            labels.push_back(names[i]);
            continue;
        }
        const auto& agent = agents[i];
        // Two agents named "helper", one with session "9f3c1a" and one with id 7 and no session,
        // become "helper #9f3c" and "helper #7". Cutting by code points keeps the UTF-8 whole.
        std::string suffix =
            agent.session ? std::string(first_code_points(*agent.session, 4)) : std::to_string(agent.id);
        labels.push_back(fmt::format("{} #{}", names[i], suffix));
    }
    return labels;
}

std::string normalised_name(std::string_view text) {
    std::string name;
    std::string piece;
    // Adds a space only between two pieces, so white space at the ends goes and runs of it shrink
    // to one space: "  Build   bot " becomes "Build bot".
    auto end_piece = [&] {
        if (piece.empty()) return;
        if (!name.empty()) name += ' ';
        name += piece;
        piece.clear();
    };
    for (std::size_t at = 0; at < text.size();) {
        auto point = code_point_at(text, at);
        if (is_white_space(point.value))
            end_piece();
        else
            piece.append(text.substr(at, point.length));
        at += point.length;
    }
    end_piece();
    // Cut after the white space is collapsed, so dropped spaces do not count towards the limit,
    // which is in code points rather than bytes.
    return std::string(first_code_points(name, max_label_length));
}

std::uint64_t registration_time() {
    // A clock set before 1970 gives a negative time, which would turn into a huge number when made
    // unsigned; it counts as 0 instead.
    return static_cast<std::uint64_t>(std::max<std::int64_t>(now_unix_seconds(), 0));
}

}  // namespace

std::string agent_base_name(const ConnectedAgent& agent) {
    // A label the agent gave itself replaces the whole name, folder part included. Without one,
    // "helper_agent" in "/work/shop" shows as "helper · shop".
    if (agent.label) return *agent.label;
    std::string name = chosen_name(agent);
    if (agent.folder) {
        auto part = folder_part(*agent.folder);
        if (!part.empty()) return fmt::format("{} \u00b7 {}", name, part);
    }
    return name;
}

Result<std::uint64_t> register_agent(AgentRegistry& registry, Hello hello) {
    auto agents = registry.agents.lock();
    if (!agents) return fail(agents.error());
    auto& list = **agents;
    // Checked under the same lock as the insertion, so two agents arriving together cannot both
    // take the last place. A refused agent uses up no id.
    if (list.size() >= max_connected_agents) {
        return fail(
            fmt::format("Morvik already has {} agents connected ({}): close one, or wait for one to finish.",
                        max_connected_agents, fmt::join(base_names(list), ", ")));
    }
    // The counter only grows here and removal does not give ids back, so a late call with an old
    // id cannot reach a newer agent.
    const std::uint64_t id = ++registry.next_id;
    list.push_back(ConnectedAgent{.agent = std::move(hello.agent),
                                  .session = std::move(hello.session),
                                  .folder = std::move(hello.folder),
                                  .client = std::nullopt,
                                  .label = std::nullopt,
                                  .id = id,
                                  .since = registration_time(),
                                  .task = nullptr,
                                  .confirmed = std::nullopt});
    return id;
}

bool attach_agent_task(AgentRegistry& registry, std::uint64_t id, AgentTaskHandle task) {
    {
        auto agents = registry.agents.lock();
        if (agents) {
            if (auto* agent = find_agent(**agents, id)) {
                agent->task = std::move(task);
                return true;
            }
        }
    }
    // Reached when the agent was disconnected between registering and attaching, or the lock
    // failed. The task was not moved from on these paths, so it can still be aborted, and the
    // caller learns from false that it must end.
    if (task) task->abort();
    return false;
}

void set_agent_client(AgentRegistry& registry, std::uint64_t id, const std::string& client) {
    // Shown in questions that name the agent: a text cut at a NUL would hide what follows.
    if (nul_in_text(client)) return;
    auto agents = registry.agents.lock();
    if (!agents) return;
    // Replaces an earlier client name. It shows only while the agent has no label and its hello
    // named no agent.
    if (auto* agent = find_agent(**agents, id)) agent->client = client;
}

Result<std::string> set_agent_label(AgentRegistry& registry, std::uint64_t id, const std::string& name) {
    if (auto refused = nul_in_text(name)) return fail(fmt::format("invalid name: {}", *refused));
    std::string label = normalised_name(name);
    // Tested after normalising, so a name of nothing but white space is refused too.
    if (label.empty()) return fail("the name must not be empty");
    auto agents = registry.agents.lock();
    if (agents) {
        if (auto* agent = find_agent(**agents, id)) agent->label = label;
    }
    // The caller gets the name as normalised, which may differ from what it sent.
    return label;
}

std::optional<std::string> agent_label(AgentRegistry& registry, std::uint64_t id) {
    auto agents = registry.agents.lock();
    if (!agents) return std::nullopt;
    const auto& list = **agents;
    // Needs the whole list, since the suffix depends on the others: an agent shown as "helper"
    // gains one as soon as a second "helper" connects.
    auto labels = display_labels(list);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) return labels[i];
    return std::nullopt;
}

std::optional<std::string> agent_session(AgentRegistry& registry, std::uint64_t id) {
    auto agents = registry.agents.lock();
    if (!agents) return std::nullopt;
    auto* agent = find_agent(**agents, id);
    return agent ? agent->session : std::nullopt;
}

std::optional<bool> session_answer(AgentRegistry& registry, std::uint64_t id) {
    auto agents = registry.agents.lock();
    if (!agents) return std::nullopt;
    auto* agent = find_agent(**agents, id);
    // None means no answer has been recorded yet, or the agent is gone; false is a recorded
    // answer.
    return agent ? agent->confirmed : std::nullopt;
}

void record_session_answer(AgentRegistry& registry, std::uint64_t id, bool answer) {
    auto agents = registry.agents.lock();
    if (!agents) return;
    if (auto* agent = find_agent(**agents, id)) agent->confirmed = answer;
}

std::vector<ConnectedAgentRow> connected_agents(AgentRegistry& registry) {
    auto agents = registry.agents.lock();
    if (!agents) return {};
    const auto& list = **agents;
    // Made under the same lock as the rows, so index i means the same agent in both lists. The
    // rows stay usable after unlocking.
    auto labels = display_labels(list);
    std::vector<ConnectedAgentRow> rows;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& agent = list[i];
        rows.push_back({labels[i], agent.folder, agent.session, agent.id, agent.since, agent.confirmed});
    }
    return rows;
}

std::size_t connected_agent_count(AgentRegistry& registry) {
    auto agents = registry.agents.lock();
    return agents ? (*agents)->size() : 0;
}

void remove_agent(AgentRegistry& registry, std::uint64_t id) {
    auto agents = registry.agents.lock();
    if (!agents) return;
    // Aborts no task, as the connection calls this while ending itself. An id already gone changes
    // nothing.
    std::erase_if(**agents, [id](const auto& agent) { return agent.id == id; });
}

bool disconnect_agent_by_id(AgentRegistry& registry, std::uint64_t id) {
    AgentTaskHandle task;
    {
        auto agents = registry.agents.lock();
        if (!agents) return false;
        auto& list = **agents;
        auto found = std::find_if(list.begin(), list.end(), [id](const auto& a) { return a.id == id; });
        if (found == list.end()) return false;
        // Moved out so that abort() runs after the unlock, with the record already erased.
        task = std::move(found->task);
        list.erase(found);
    }
    // No task was attached yet: the record is gone all the same, and the connection ends when
    // attach_agent_task fails to find it.
    if (!task) return false;
    task->abort();
    return true;
}

void disconnect_all_agents(AgentRegistry& registry) {
    std::vector<ConnectedAgent> gone;
    {
        auto agents = registry.agents.lock();
        if (!agents) return;
        // Takes the whole list in one step under the lock, leaving it empty; the aborts then work
        // on this private copy.
        gone = std::exchange(**agents, {});
    }
    for (auto& agent : gone)
        if (agent.task) agent.task->abort();
}

}  // namespace morvik::mcp
