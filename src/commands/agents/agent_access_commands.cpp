// Agent access commands: changes of the rules and the agent endpoint's switch.
#include "commands/agents/agent_access_commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <boost/asio/this_coro.hpp>
#include <mutex>

#include "agent/agent_access_file.hpp"
#include "agent/confirmation_lists.hpp"
#include "agent/level.hpp"
#include "agent/remembered_sessions.hpp"
#include "agent/rule_editing.hpp"
#include "agent_tools/agent_tool_set.hpp"
#include "commands/agents/agent_tool_host.hpp"
#include "commands/dispatch/arguments.hpp"
#include "commands/dispatch/runtime.hpp"
#include "core/clock.hpp"
#include "library/library_access_view.hpp"
#include "mcp/agent_endpoint.hpp"

namespace morvik::commands {
namespace {

constexpr std::size_t listed_labels = 12;

// Changes wait for each other across the confirmation, so none stores over another.
std::mutex& access_change_mutex() {
    // Built at the first call, which C++ makes thread-safe, so the order in which files initialize
    // their statics does not matter.
    static std::mutex mutex;
    return mutex;
}

// Turning on waits for another turning on, so one endpoint is started and recorded.
std::mutex& enable_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Lists at most listed_labels names so the dialog stays readable. With 15 labels the first 12 get
// a line each and "…and 3 more" follows; with exactly 12 there is no extra line.
std::string allow_unasked_message(const std::vector<std::string>& labels) {
    const std::size_t shown = std::min(labels.size(), listed_labels);
    std::vector<std::string> lines(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(shown));
    std::string more;
    if (labels.size() > listed_labels)
        more = fmt::format("\n\u2026and {} more", labels.size() - listed_labels);
    return fmt::format(
        "Agents will be able to push, discard changes or drop stashes without asking you first "
        "in:\n\n{}{}\n\n"
        "Pushes are still never forced and stop on anything new on origin; what's discarded or dropped is "
        "kept 30 days. Allow it?",
        fmt::join(lines, "\n"), more);
}

std::string turn_on_message(const AgentAccessStatus& status) {
    return fmt::format(
        "Agents that connect to Morvik will reach {} repositories: they can change {}, push in {} ({} "
        "without "
        "asking).\n\nThey never see your keys or passphrases, and anything they change shows in Morvik. Turn "
        "agent access on?",
        status.open, status.change, status.push, status.push_unasked);
}

// Copies the library so that its lock is released on return. The caller can then work on the facts
// and wait for the user's answer while other threads go on using the library.
Result<library::Library> library_copy(app::AppState& state) {
    auto library = state.library.lock();
    if (!library) return fail(library.error());
    return **library;
}

// The rules stored now with the change applied, then saved and kept.
Result<agent::AgentAccess> store_change(app::AppState& state, const agent::AgentAccess& before,
                                        agent::AgentAccess after, const AccessChange& change,
                                        const agent::AccessLibrary& facts) {
    // The lock is held from the comparison through the save to the assignment, so nothing can
    // alter the stored rules in between. The caller holds access_change_mutex, but agents_changed
    // writes these rules without it, which is why they may differ from the caller's earlier copy.
    auto stored = state.agent_access.lock();
    if (!stored) return fail(stored.error());
    // A remembered session the agent server refreshed meanwhile keeps its refresh.
    if (**stored != before) {
        // Starts again from what is stored now, dropping the trial result, and applies the change
        // a second time. This is why an AccessChange must give a sound result when it runs twice.
        after = **stored;
        if (auto changed = change(after, facts); !changed) return fail(changed.error());
    }
    // The file is written before the value in memory is replaced, so a failed save returns its
    // error and leaves the rules in use as they were.
    if (auto saved = agent::save_agent_access(after, state.agent_access_path); !saved)
        return fail(saved.error());
    **stored = after;
    return after;
}

}  // namespace

// Blocks the calling thread until the user answers, so it must not run on the main thread, nor
// while a lock is held that others need in the meantime.
bool ask_confirmation(app::AppHandle& app, const std::string& title, const std::string& message,
                      const std::string& confirm_label) {
    return app.dialogs().confirm(title, message, confirm_label);
}

// Runs in three steps: try the change on a copy, ask if the outcome calls for it, then store it
// through store_change. The trial comes first so that the user is asked about the actual outcome,
// and a change that fails ends before any question.
Result<agent::AgentAccess> apply_access_change(app::AppHandle& app, app::AppState& state,
                                               const AccessChange& change) {
    std::lock_guard one_at_a_time{access_change_mutex()};
    auto library = library_copy(state);
    if (!library) return fail(library.error());
    const auto facts = library::access_library_of(*library);
    auto before = get_agent_access(state);
    if (!before) return fail(before.error());
    // The change works on this copy while before stays untouched, because both are needed: to find
    // what is newly allowed, and to notice later whether the stored rules moved on.
    agent::AgentAccess after = *before;
    if (auto changed = change(after, facts); !changed) return fail(changed.error());

    // An empty list means there is nothing to ask about, so the change is stored without a dialog.
    // Declining returns an error before anything is saved or announced.
    const auto labels = agent::agent_access_summary(facts, *before, after);
    if (!labels.empty() &&
        !ask_confirmation(app, "Allow without asking", allow_unasked_message(labels), "Allow"))
        return fail("Allowing without asking was declined: nothing changed.");

    auto stored = store_change(state, *before, std::move(after), change, facts);
    // A failed store is returned before the announcement, so "agent-status" goes out just for
    // changes that were saved.
    if (!stored) return stored;
    emit_agent_status(app);
    return stored;
}

// Returns a copy, so the lock is already free when the caller goes on to compare rules or open a
// dialog.
Result<agent::AgentAccess> get_agent_access(app::AppState& state) {
    auto access = state.agent_access.lock();
    if (!access) return fail(access.error());
    return **access;
}

Result<agent::AgentAccess> set_agent_access(app::AppHandle& app, app::AppState& state,
                                            const std::vector<std::string>& repo_ids,
                                            const std::optional<json::Value>& level_value) {
    std::optional<agent::Level> level;
    // The level is decoded before any lock or dialog, so a malformed argument fails at once with
    // the command's argument error. Without a value, level stays empty and is passed on as such.
    if (level_value) {
        auto decoded = agent::deserialize_level(*level_value);
        if (!decoded) return fail(invalid_args_text("level", "set_agent_access", decoded.error()));
        level = *decoded;
    }
    return apply_access_change(app, state,
                               [&](agent::AgentAccess& access, const agent::AccessLibrary& facts) {
                                   // Capturing by reference is fine here because
                                   // apply_access_change finishes with the change before it
                                   // returns, whether it ran once or twice.
                                   return agent::set_repositories_level(access, facts, repo_ids, level);
                               });
}

Result<agent::AgentAccess> set_agent_rules(app::AppHandle& app, app::AppState& state, agent::Scope scope,
                                           const std::optional<std::string>& id, const agent::Rules& rules) {
    return apply_access_change(app, state,
                               [&](agent::AgentAccess& access, const agent::AccessLibrary& facts) {
                                   return agent::set_scope_rules(access, facts, scope, id, rules);
                               });
}

Result<agent::AgentAccess> clear_agent_access(app::AppHandle& app, app::AppState& state) {
    return apply_access_change(app, state,
                               [](agent::AgentAccess& access, const agent::AccessLibrary&) -> Status {
                                   // Replaces the whole value instead of editing it, so a second
                                   // run on newer stored rules ends in the same empty state.
                                   access = agent::AgentAccess{};
                                   return {};
                               });
}

boost::asio::awaitable<Result<AgentAccessStatus>> enable_agent_access(app::AppHandle& app,
                                                                      app::AppState& state) {
    auto executor = co_await boost::asio::this_coro::executor;
    // The cast is unchecked: this coroutine must be spawned on an executor whose context is an
    // io_context. On a thread pool's executor the reference would be to the wrong type.
    auto& io =
        static_cast<boost::asio::io_context&>(boost::asio::query(executor, boost::asio::execution::context));
    co_return turn_agent_access_on(app, state, io, Runtime::of(io).blocking_pool());
}

Result<AgentAccessStatus> turn_agent_access_on(app::AppHandle& app, app::AppState& state,
                                               boost::asio::io_context& io,
                                               boost::asio::thread_pool& blocking) {
    // Held while the question is open. A second caller waits here, then reads the status afresh:
    // if the first one turned access on, it returns that status without asking; if the first was
    // declined, it asks its own question.
    std::lock_guard one_at_a_time{enable_mutex()};
    auto status = agent_access_status(state);
    if (!status || status->enabled) return status;
    if (!ask_confirmation(app, "Agent access", turn_on_message(*status), "Turn on")) return status;
    auto folder = app.data_folder();
    if (!folder) return fail(folder.error());
    auto tools = agent_tools::agent_tool_set(make_agent_tool_host(app, state));
    // The notifier keeps a reference to app, so app must outlive the endpoint. Nothing is put into
    // state until the start has succeeded, and a failure leaves the slot as it was.
    auto endpoint = mcp::start_agent_endpoint(
        *folder, {io, blocking, tools, state.agents, [&app] { agents_changed(app); }});
    if (!endpoint) return fail(endpoint.error());
    {
        // On a poisoned lock the new endpoint stops as it goes out of scope.
        auto slot = state.agent_endpoint.lock();
        if (!slot) return fail(slot.error());
        **slot = std::make_shared<mcp::AgentEndpoint>(std::move(*endpoint));
    }
    // The slot's lock was released at the end of the block above, so announcing and reading the
    // status happen without it.
    emit_agent_status(app);
    return agent_access_status(state);
}

Result<AgentAccessStatus> disable_agent_access(app::AppHandle& app, app::AppState& state) {
    {
        // Exchanging the pointer for null empties the slot under the lock. A repeated call finds
        // null, skips the stop and still drops agents and announces the status.
        auto slot = state.agent_endpoint.lock();
        if (!slot) return fail(slot.error());
        // Stopping never waits for a connection, so holding the lock here is short.
        if (auto endpoint = std::exchange(**slot, nullptr)) endpoint->stop();
    }
    // Also agents an endpoint that was already gone left behind.
    mcp::disconnect_all_agents(*state.agents);
    emit_agent_status(app);
    return agent_access_status(state);
}

Result<AgentAccessStatus> disconnect_agent(app::AppHandle& app, app::AppState& state, std::uint64_t id) {
    // An id that is no longer connected gives the error without an announcement, since nothing
    // changed.
    if (!mcp::disconnect_agent_by_id(*state.agents, id)) return fail("that agent isn't connected any more");
    emit_agent_status(app);
    return agent_access_status(state);
}

void agents_changed(app::AppHandle& app) {
    // Without a registered AppState there is nothing to refresh or report, so the call does
    // nothing.
    auto state = app.registry().find<app::AppState>();
    if (!state) return;
    // The list is a snapshot taken before the rules are locked, so the two are not held together
    // here.
    const auto agents = mcp::connected_agents(*state->agents);
    {
        // If this lock fails, the refresh is skipped but the status is still announced below.
        auto access = state->agent_access.lock();
        if (access) {
            // A clock set before 1970 gives a negative time, which is raised to 0.
            const std::int64_t now = std::max<std::int64_t>(now_unix_seconds(), 0);
            bool found = false;
            for (const auto& agent : agents) {
                // The |= calls the function for each agent with a session even after one was
                // found; a short-circuiting || would leave the later sessions without their
                // refresh.
                if (agent.session)
                    found |= agent::touch_remembered_session(**access, *agent.session, agent.label,
                                                             agent.folder, now);
            }
            // A failed save is not reported: the times stay in memory for the next save.
            if (found) (void)agent::save_agent_access(**access, state->agent_access_path);
        }
    }
    emit_agent_status(app);
}

}  // namespace morvik::commands
