// The status log's commands over the activity log in AppState.
#include "commands/app/activity_commands.hpp"

#include <algorithm>

#include "commands/dispatch/record_activity.hpp"

namespace morvik::commands {

namespace {

constexpr std::uint64_t default_page_size = 300;
constexpr std::uint64_t max_page_size = 1000;

}  // namespace

Result<library::Entry> log_append(app::AppHandle& app, const std::string& repo_id, const std::string& kind,
                                  const std::string& text, const std::vector<std::string>& commands) {
    // Checked first, so that an unknown kind is refused before anything is recorded.
    if (auto checked = library::check_log_kind(kind); !checked) return std::unexpected(checked.error());
    auto entry = record_activity(app, repo_id, kind, text, commands, std::nullopt);
    // An empty result carries no cause, so one fixed text answers for it.
    if (!entry) return fail("the activity log could not be written");
    return std::move(*entry);
}

Result<library::ActivityPage> log_read(app::AppState& state, const std::string& scope,
                                       const std::optional<std::string>& repo_id,
                                       const std::optional<std::string>& before,
                                       std::optional<std::uint64_t> limit) {
    // A bad scope is answered without taking the log's lock.
    auto parsed = library::parse_log_scope(scope, repo_id);
    if (!parsed) return std::unexpected(parsed.error());
    auto log = state.activity_log.lock();
    if (!log) return std::unexpected(log.error());
    // The default is filled in before clamping: no limit gives 300, 0 gives 1 and 5000 gives 1000.
    // As the value is at most 1000 by then, the cast to size_t below cannot lose anything.
    auto size = std::clamp<std::uint64_t>(limit.value_or(default_page_size), 1, max_page_size);
    return (*log)->read_page(*parsed, before, static_cast<std::size_t>(size));
}

Status log_clear(app::AppState& state, const std::string& scope, const std::optional<std::string>& repo_id) {
    // The scope is parsed by the same function as in log_read, so the same scope and repository id
    // are accepted or refused alike for reading and clearing.
    auto parsed = library::parse_log_scope(scope, repo_id);
    if (!parsed) return std::unexpected(parsed.error());
    auto log = state.activity_log.lock();
    if (!log) return std::unexpected(log.error());
    return (*log)->clear(*parsed);
}

Result<std::uint32_t> log_days(app::AppState& state) {
    auto log = state.activity_log.lock();
    if (!log) return std::unexpected(log.error());
    return (*log)->days();
}

Result<std::uint32_t> set_log_days(app::AppState& state, std::uint32_t days) {
    auto log = state.activity_log.lock();
    if (!log) return std::unexpected(log.error());
    if (auto set = (*log)->set_days(days); !set) return std::unexpected(set.error());
    // Read back from the log under the same lock, so the answer is what the log holds after the
    // change and no other holder of the lock can alter it in between.
    return (*log)->days();
}

}  // namespace morvik::commands
