// How the scopes of the access record combine into the mode of every grouped tool in one
// repository, and how a remembered session's rules change that.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "agent/access_library.hpp"
#include "agent/agent_access.hpp"

namespace morvik::agent {

// Layers widest first: in each, the group's key and then the tool's own key replace the mode so
// far, so a narrower layer beats a wider one and, within a layer, the tool beats its group. Ask
// becomes off where the group cannot ask. No layers: every tool off.
EffectiveRules merge_rule_layers(std::span<const Rules* const> layers);

// Program-wide, then the repository's profile, project (when it has one) and own rules. Empty
// for an id that is not in the library.
EffectiveRules effective_tool_rules(const AgentAccess& access, const AccessLibrary& library,
                                    const std::string& repo_id);

// Whether the session's rules may widen what the repository allows, or only narrow it.
enum class SessionOverlay { LowerOnly, Raise };

// The session's key for each tool (its own, else its group's) replaces the mode; with LowerOnly
// only where it is lower.
EffectiveRules overlay_session_rules(EffectiveRules rules, const Rules& session_rules,
                                     SessionOverlay overlay);

// The session's rule for the tool: the tool's own key, else its group's; null when neither.
const Mode* session_rule_for(const Rules& session_rules, std::string_view tool);

// effective_tool_rules, overlaid with the session's rules for the repository when the session is
// remembered and has some there.
EffectiveRules effective_session_rules(const AgentAccess& access, const AccessLibrary& library,
                                       const std::string& repo_id, const std::optional<std::string>& session,
                                       SessionOverlay overlay);

// The mode of a tool in effective rules; a tool missing from them counts as off.
Mode mode_of(const EffectiveRules& rules, const std::string& tool);

}  // namespace morvik::agent
