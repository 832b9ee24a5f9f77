// The agent access record as stored in agent-access.json: rules for the whole program, per
// profile, project and repository, and per remembered agent session.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "agent/mode.hpp"
#include "core/json_record.hpp"

namespace morvik::agent {

// An agent session the user gave rules of its own.
struct RememberedSession {
    std::string label;                   // display label of the agent that last used it; may be empty
    std::optional<std::string> folder;   // the working folder that agent reported
    std::int64_t first_seen = 0;         // Unix seconds
    std::int64_t last_seen = 0;          // Unix seconds
    std::map<std::string, Rules> repos;  // library repository id to the session's rules there

    friend bool operator==(const RememberedSession&, const RememberedSession&) = default;
};

constexpr auto json_shape(json::Tag<RememberedSession>) {
    using json::field;
    return json::record<RememberedSession>("RememberedSession",  //
                                           field("label", &RememberedSession::label),
                                           field("folder", &RememberedSession::folder),
                                           field("first_seen", &RememberedSession::first_seen),
                                           field("last_seen", &RememberedSession::last_seen),
                                           field("repos", &RememberedSession::repos).or_default());
}

// The whole record. Empty, it opens no repository to agents.
struct AgentAccess {
    Rules morvik;                                       // the whole program
    std::map<std::string, Rules> profiles;              // library profile id to rules
    std::map<std::string, Rules> projects;              // library project id to rules
    std::map<std::string, Rules> repos;                 // library repository id to rules
    std::map<std::string, RememberedSession> sessions;  // session id an agent sends to its session

    friend bool operator==(const AgentAccess&, const AgentAccess&) = default;
};

// The written form (and the reply form of the access commands). The file's reader accepts more:
// see read_agent_access.
constexpr auto json_shape(json::Tag<AgentAccess>) {
    using json::field;
    return json::record<AgentAccess>("AgentAccess",  //
                                     field("morvik", &AgentAccess::morvik).or_default(),
                                     field("profiles", &AgentAccess::profiles).or_default(),
                                     field("projects", &AgentAccess::projects).or_default(),
                                     field("repos", &AgentAccess::repos).or_default(),
                                     field("sessions", &AgentAccess::sessions).or_default());
}

}  // namespace morvik::agent
