// Remembered session commands and the "Session permissions" question.
#include "commands/agents/agent_session_commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "agent/confirmation_lists.hpp"
#include "agent/effective_rules.hpp"
#include "agent/remembered_sessions.hpp"
#include "commands/agents/agent_access_commands.hpp"
#include "core/clock.hpp"
#include "core/unicode_text.hpp"
#include "library/library_access_view.hpp"

namespace morvik::commands {
namespace {

// One "Session permissions" question at a time.
std::mutex& question_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::int64_t now_or_zero() {
    return std::max<std::int64_t>(now_unix_seconds(), 0);
}

// The pointer refers into the given vector, so it is valid just as long as that vector lives
// unchanged. Agents without a session do not match, and of several with the same session the first
// is taken.
const mcp::ConnectedAgentRow* find_session_record(const std::vector<mcp::ConnectedAgentRow>& agents,
                                                  const std::string& session) {
    auto found =
        std::find_if(agents.begin(), agents.end(), [&](const auto& a) { return a.session == session; });
    return found == agents.end() ? nullptr : &*found;
}

// What the question lists: the repositories where the session gives more, and whether that
// includes pushing or discarding without asking.
struct SessionExtras {
    std::vector<agent::RepositoryExtras> repositories;
    bool includes_unasked = false;
};

// Empty when either lock fails, which the caller treats as no permission. The library is locked
// before the rules, as in open_repositories; taking them in the opposite order in one place could
// deadlock the two.
std::optional<SessionExtras> session_extras(app::AppState& state, const std::string& session) {
    auto library = state.library.lock();
    if (!library) return std::nullopt;
    auto access = state.agent_access.lock();
    if (!access) return std::nullopt;
    const auto facts = library::access_library_of(**library);
    SessionExtras extras;
    // A session that is not remembered leaves the list empty, and confirm_session_permissions then
    // refuses without asking.
    auto remembered = (*access)->sessions.find(session);
    if (remembered != (*access)->sessions.end())
        extras.repositories = agent::repositories_allowing_unasked(facts, **access, remembered->second);
    // For each repository, the rules raised by the session are set against its rules without the
    // session; one repository that qualifies is enough to add the warning to the question.
    extras.includes_unasked = std::any_of(facts.repos.begin(), facts.repos.end(), [&](const auto& repo) {
        auto with_session =
            agent::effective_session_rules(**access, facts, repo.id, session, agent::SessionOverlay::Raise);
        return agent::any_group_unasked(with_session, agent::effective_tool_rules(**access, facts, repo.id));
    });
    return extras;
}

std::string connected_time(std::uint64_t since) {
    // A clock set back after the agent connected gives a negative difference, which counts as 0.
    // Full minutes are shown: 59 seconds read "just now" and 125 seconds read "2 min ago".
    const std::int64_t seconds = now_or_zero() - static_cast<std::int64_t>(since);
    const std::int64_t minutes = std::max<std::int64_t>(seconds, 0) / 60;
    return minutes == 0 ? "just now" : fmt::format("{} min ago", minutes);
}

// Just the first 8 code points of the session id are shown, so "0123456789ab" appears as
// "01234567", and a missing folder reads "unknown".
std::string question_message(const mcp::ConnectedAgentRow& agent, const std::string& session,
                             const SessionExtras& extras) {
    return fmt::format(
        "{} wants the extra permissions you gave its session.\n\nThis connection: session {}, folder {}, "
        "connected {}.\n\nExtra permissions:\n{}{}\n\nAn agent can claim any session's id: allow only if "
        "this "
        "is that session. Yes lasts until it disconnects.",
        agent.label, first_code_points(session, 8), agent.folder.value_or("unknown"),
        connected_time(agent.since), fmt::join(agent::format_repository_lines(extras.repositories), "\n"),
        extras.includes_unasked ? "\n\nThat includes pushing or discarding without asking." : "");
}

}  // namespace

Result<agent::AgentAccess> set_session_rules(app::AppHandle& app, app::AppState& state,
                                             const std::string& session, const std::string& repo_id,
                                             const agent::Rules& rules) {
    const auto agents = mcp::connected_agents(*state.agents);
    const auto* record = find_session_record(agents, session);
    // Label and folder are taken from the live connection when there is one; for a session that is
    // not connected they are empty.
    const std::string label = record ? record->label : "";
    const std::optional<std::string> folder = record ? record->folder : std::nullopt;
    // Read once outside the change, so that a second application to newer rules uses the same time
    // as the first.
    const std::int64_t now = now_or_zero();
    return apply_access_change(
        app, state, [&](agent::AgentAccess& access, const agent::AccessLibrary& facts) {
            return agent::set_session_rules_for(access, facts, session, repo_id, rules, label, folder, now);
        });
}

Result<agent::AgentAccess> forget_session(app::AppHandle& app, app::AppState& state,
                                          const std::string& session,
                                          const std::optional<std::string>& repo_id) {
    return apply_access_change(app, state,
                               [&](agent::AgentAccess& access, const agent::AccessLibrary&) -> Status {
                                   // Reports success whether or not the session was remembered, so
                                   // the rules are saved and announced either way.
                                   agent::forget_remembered_session(access, session, repo_id);
                                   return {};
                               });
}

Result<agent::AgentAccess> forget_unseen_sessions(app::AppHandle& app, app::AppState& state,
                                                  std::uint32_t days) {
    // The days are widened to 64 bits before multiplying, since the seconds would overflow 32 bits
    // from 49,711 days on. For 30 days the cutoff lies 2,592,000 seconds before now.
    const std::int64_t cutoff = now_or_zero() - static_cast<std::int64_t>(days) * 86400;
    return apply_access_change(app, state,
                               [cutoff](agent::AgentAccess& access, const agent::AccessLibrary&) -> Status {
                                   agent::drop_unseen_sessions(access, cutoff);
                                   return {};
                               });
}

Result<AgentAccessStatus> confirm_session_connections(app::AppHandle& app, app::AppState& state,
                                                      const std::optional<std::string>& session) {
    for (const auto& agent : mcp::connected_agents(*state.agents)) {
        // Skips agents without a session, those of another session when one is named, and those
        // already confirmed. An earlier refusal does not skip an agent, and Forced makes sure it
        // is asked again.
        if (!agent.session || (session && *session != *agent.session) || agent.confirmed == true) continue;
        // The result can be ignored because the answer is recorded per agent, and the status is
        // read after the last question.
        confirm_session_permissions(app, state, agent.id, *agent.session, AskAgain::Forced);
    }
    return agent_access_status(state);
}

// Gives the stored answer if it may, otherwise asks on the calling thread and stores the reply.
// The caller must not hold the library or rules lock, because session_extras takes both.
bool confirm_session_permissions(app::AppHandle& app, app::AppState& state, std::uint64_t agent_id,
                                 const std::string& session, AskAgain ask) {
    const auto answered = mcp::session_answer(*state.agents, agent_id);
    // A stored yes is final for both modes. A stored no is returned for AskAgain::No, but with
    // Forced it leads to a new question.
    if (answered && (ask == AskAgain::No || *answered)) return *answered;
    auto extras = session_extras(state, session);
    // Returns without recording an answer, so if the session is given extra permissions later, the
    // agent can still be asked.
    if (!extras || extras->repositories.empty()) return false;
    // The question is built from this snapshot, so the agent's details stay readable even if it
    // disconnects while the dialog is open. One that has already gone is refused without a
    // question.
    const auto agents = mcp::connected_agents(*state.agents);
    auto agent = std::find_if(agents.begin(), agents.end(), [&](const auto& a) { return a.id == agent_id; });
    if (agent == agents.end()) return false;

    // Taken after session_extras has released its locks, so while the user thinks, other threads
    // can still read the library and the rules.
    std::lock_guard one_question{question_mutex()};
    const bool allowed =
        ask_confirmation(app, "Session permissions", question_message(*agent, session, *extras), "Allow");
    // Stored under the connection's id, not the session's, so another connection that names the
    // same session needs its own answer.
    mcp::record_session_answer(*state.agents, agent_id, allowed);
    emit_agent_status(app);
    return allowed;
}

}  // namespace morvik::commands
