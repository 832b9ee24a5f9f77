// Merging rule layers into effective rules, and the session overlay.
#include "agent/effective_rules.hpp"

#include <vector>

#include "agent/tool_groups.hpp"

namespace morvik::agent {
namespace {

// Resolves the mode of each grouped tool by letting later rules replace earlier ones, first across
// the scopes of the access record and then, if a remembered session has rules for the repository,
// from those. Lookups answer null for a key that is absent, which leaves the mode so far in place,
// while a stored off replaces it. Both stages end by turning an ask that cannot be asked into off.
const Mode* rule_for(const Rules& rules, std::string_view key) {
    auto found = rules.find(std::string(key));
    return found == rules.end() ? nullptr : &found->second;
}

// A mode of ask where the tool's group cannot ask (or the tool has none) counts as off.
Mode askable_or_off(Mode mode, const ToolGroup* group) {
    if (mode == Mode::Ask && (!group || !group->can_ask)) return Mode::Off;
    return mode;
}

}  // namespace

EffectiveRules merge_rule_layers(std::span<const Rules* const> layers) {
    EffectiveRules out;
    for (const ToolGroup& group : tool_groups) {
        for (std::string_view tool : group.tools) {
            Mode mode = Mode::Off;
            for (const Rules* layer : layers) {
                // The group's key must come before the tool's. A narrower group key also beats a
                // wider tool key: with the tool off in the profile and its group allow in the
                // repository, the result is allow.
                if (const Mode* m = rule_for(*layer, group.name)) mode = *m;
                if (const Mode* m = rule_for(*layer, tool)) mode = *m;
            }
            // Only the winning mode is converted, so an ask that becomes off does not bring back
            // an allow from a wider layer.
            out.emplace(std::string(tool), askable_or_off(mode, &group));
        }
    }
    return out;
}

EffectiveRules effective_tool_rules(const AgentAccess& access, const AccessLibrary& library,
                                    const std::string& repo_id) {
    const AccessLibrary::Repo* repo = library.repo(repo_id);
    // With no entries, mode_of answers off for every tool of an unknown repository.
    if (!repo) return {};
    std::vector<const Rules*> layers{&access.morvik};
    auto add_layer = [&](const std::map<std::string, Rules>& scope, const std::string& id) {
        // The layers point into the access record rather than copy it. A scope without rules adds
        // no layer, and the order of the calls below is the order of precedence.
        if (auto found = scope.find(id); found != scope.end()) layers.push_back(&found->second);
    };
    add_layer(access.profiles, repo->profile_id);
    if (repo->project_id) add_layer(access.projects, *repo->project_id);
    add_layer(access.repos, repo->id);
    return merge_rule_layers(layers);
}

EffectiveRules overlay_session_rules(EffectiveRules rules, const Rules& session_rules,
                                     SessionOverlay overlay) {
    for (auto& [tool, mode] : rules) {
        const Mode* given = session_rule_for(session_rules, tool);
        // Repository allow and session ask gives ask under either overlay; repository ask and
        // session allow stays ask with LowerOnly and becomes allow with Raise.
        if (given && (overlay == SessionOverlay::Raise || *given < mode)) mode = *given;
        // Needed again after the merge, because the session may have just brought in an ask for a
        // group that cannot ask.
        mode = askable_or_off(mode, tool_group_of(tool));
    }
    return rules;
}

const Mode* session_rule_for(const Rules& session_rules, std::string_view tool) {
    // The tool's own key wins even where its group's key would give more.
    if (const Mode* own = rule_for(session_rules, tool)) return own;
    const ToolGroup* group = tool_group_of(tool);
    return group ? rule_for(session_rules, group->name) : nullptr;
}

EffectiveRules effective_session_rules(const AgentAccess& access, const AccessLibrary& library,
                                       const std::string& repo_id, const std::optional<std::string>& session,
                                       SessionOverlay overlay) {
    EffectiveRules rules = effective_tool_rules(access, library, repo_id);
    if (!session) return rules;
    auto remembered = access.sessions.find(*session);
    if (remembered == access.sessions.end()) return rules;
    auto session_rules = remembered->second.repos.find(repo_id);
    if (session_rules == remembered->second.repos.end()) return rules;
    // The overlay only changes tools already listed, so session rules cannot open a repository the
    // library lacks: its rules stay empty.
    return overlay_session_rules(std::move(rules), session_rules->second, overlay);
}

Mode mode_of(const EffectiveRules& rules, const std::string& tool) {
    auto found = rules.find(tool);
    return found == rules.end() ? Mode::Off : found->second;
}

}  // namespace morvik::agent
