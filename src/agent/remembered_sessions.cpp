// Remembered sessions and their rules.
#include "agent/remembered_sessions.hpp"

#include <fmt/format.h>

#include "agent/validate_rules.hpp"
#include "core/unicode_text.hpp"

namespace morvik::agent {

// Keeps the record's sessions map, where each session key holds its times, label, folder and rules
// per repository. Storing rules is what creates a session, touching it moves last_seen forward,
// and a session goes when its last repository is forgotten or its last_seen falls before a
// cut-off.
bool touch_remembered_session(AgentAccess& access, const std::string& session, const std::string& label,
                              const std::optional<std::string>& folder, std::int64_t now) {
    auto found = access.sessions.find(session);
    if (found == access.sessions.end()) return false;
    RememberedSession& remembered = found->second;
    remembered.last_seen = now;
    if (!label.empty()) remembered.label = label;
    if (folder) remembered.folder = folder;
    return true;
}

Status set_session_rules_for(AgentAccess& access, const AccessLibrary& library, const std::string& session,
                             const std::string& repo_id, const Rules& rules, const std::string& label,
                             const std::optional<std::string>& folder, std::int64_t now) {
    if (auto valid = validate_rules(rules); !valid) return valid;
    if (trim(session).empty()) return fail("which session?");
    if (!library.repo(repo_id)) return fail(fmt::format("no repository with id {}", repo_id));
    // Clearing returns before try_emplace, so it cannot create a session, and the label and folder
    // are not applied.
    if (rules.empty()) {
        forget_remembered_session(access, session, repo_id);
        return {};
    }
    auto [found, created] = access.sessions.try_emplace(session);
    RememberedSession& remembered = found->second;
    // An existing session keeps both times here; storing rules for it does not count as seeing it,
    // which is left to touch_remembered_session.
    if (created) {
        remembered.first_seen = now;
        remembered.last_seen = now;
    }
    if (!label.empty()) remembered.label = label;
    if (folder) remembered.folder = folder;
    remembered.repos.insert_or_assign(repo_id, rules);
    return {};
}

void forget_remembered_session(AgentAccess& access, const std::string& session,
                               const std::optional<std::string>& repo_id) {
    auto found = access.sessions.find(session);
    if (found == access.sessions.end()) return;
    if (repo_id) {
        found->second.repos.erase(*repo_id);
        // While other repositories remain the session stays; otherwise control falls through to
        // the same erase that forgets a whole session.
        if (!found->second.repos.empty()) return;
    }
    access.sessions.erase(found);
}

std::size_t drop_unseen_sessions(AgentAccess& access, std::int64_t cutoff) {
    // A session last seen exactly at the cut-off stays: with a cut-off of 1000, 999 goes and 1000
    // is kept.
    return std::erase_if(access.sessions, [&](const auto& entry) { return entry.second.last_seen < cutoff; });
}

}  // namespace morvik::agent
