// Reading, loading and saving agent-access.json.
#include "agent/agent_access_file.hpp"

#include <map>
#include <string>
#include <variant>

#include "agent/level.hpp"
#include "agent/levels.hpp"
#include "core/json_record.hpp"

namespace morvik::agent {

// A repository's value in the file: a level (only ever read) or its rules. The level is tried
// first, so {"fetch": null} is the level and {"fetch": "allow"} is rules.
using StoredRepoEntry = std::variant<Level, Rules>;

constexpr auto json_shape(json::Tag<StoredRepoEntry>) { return json::untagged<StoredRepoEntry>("Entry"); }

namespace {

// The record as the file may hold it, before levels are expanded.
struct StoredAgentAccess {
    Rules morvik;
    std::map<std::string, Rules> profiles;
    std::map<std::string, Rules> projects;
    std::map<std::string, StoredRepoEntry> repos;
    std::map<std::string, RememberedSession> sessions;
};

constexpr auto json_shape(json::Tag<StoredAgentAccess>) {
    using json::field;
    return json::record<StoredAgentAccess>("AgentAccess",  //
        field("morvik", &StoredAgentAccess::morvik).or_default(),
        field("profiles", &StoredAgentAccess::profiles).or_default(),
        field("projects", &StoredAgentAccess::projects).or_default(),
        field("repos", &StoredAgentAccess::repos).or_default(),
        field("sessions", &StoredAgentAccess::sessions).or_default());
}

Rules rules_of(StoredRepoEntry entry) {
    if (const Level* level = std::get_if<Level>(&entry)) return expand_level(*level);
    return std::get<Rules>(std::move(entry));
}

}  // namespace

Result<AgentAccess> read_agent_access(std::string_view text) {
    auto stored = json::read_json<StoredAgentAccess>(text);
    if (!stored) return fail(stored.error());
    AgentAccess access{std::move(stored->morvik), std::move(stored->profiles), std::move(stored->projects), {},
                       std::move(stored->sessions)};
    for (auto& [id, entry] : stored->repos) access.repos.emplace(id, rules_of(std::move(entry)));
    return access;
}

}  // namespace morvik::agent
