// Reading, loading and saving agent-access.json.
#include "agent/agent_access_file.hpp"

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "agent/level.hpp"
#include "agent/levels.hpp"
#include "core/clock.hpp"
#include "core/json_record.hpp"
#include "core/logging.hpp"
#include "core/write_atomic.hpp"

namespace morvik::agent {

// A repository's value in the file: a level (only ever read) or its rules. The level is tried
// first, so {"fetch": null} is the level and {"fetch": "allow"} is rules.
using StoredRepoEntry = std::variant<Level, Rules>;

constexpr auto json_shape(json::Tag<StoredRepoEntry>) {
    return json::untagged<StoredRepoEntry>("Entry");
}

namespace {

constexpr std::string_view log_target = "morvik_lib::agent_access";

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

// The whole file, or none when it is not a file or cannot be opened or read.
std::optional<std::string> read_bytes(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return bytes;
}

// A free name beside the file for keeping an unreadable one: "{name}.unreadable-{unix seconds}".
std::filesystem::path aside_name(const std::filesystem::path& path) {
    std::string base = fmt::format("{}.unreadable-{}", path.string(), now_unix_seconds());
    std::filesystem::path aside = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) aside = fmt::format("{}-{}", base, n);
    return aside;
}

// Loading gave the empty record for a file it could not read, and saving must not silently
// replace the user's rules: such a file is kept under another name first.
Status move_unreadable_aside(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};  // nothing to keep, or not ours to move
    auto bytes = read_bytes(path);
    if (bytes && read_agent_access(*bytes)) return {};
    std::filesystem::path aside = aside_name(path);
    std::filesystem::rename(path, aside, ec);
    if (ec)
        return fail(
            fmt::format("could not move {} aside to {}: {}", path.string(), aside.string(), ec.message()));
    log_warn(log_target, "moved the unreadable {} aside to {}", path.string(), aside.string());
    return {};
}

}  // namespace

Result<AgentAccess> read_agent_access(std::string_view text) {
    auto stored = json::read_json<StoredAgentAccess>(text);
    if (!stored) return fail(stored.error());
    AgentAccess access{std::move(stored->morvik),
                       std::move(stored->profiles),
                       std::move(stored->projects),
                       {},
                       std::move(stored->sessions)};
    for (auto& [id, entry] : stored->repos) access.repos.emplace(id, rules_of(std::move(entry)));
    return access;
}

AgentAccess load_agent_access(const std::filesystem::path& path) {
    auto bytes = read_bytes(path);
    if (!bytes) return {};
    auto access = read_agent_access(*bytes);
    if (access) return std::move(*access);
    log_warn(log_target, "{} is unreadable ({}): no repository is open to agents", path.string(),
             access.error());
    return {};
}

Status save_agent_access(const AgentAccess& access, const std::filesystem::path& path) {
    if (auto moved = move_unreadable_aside(path); !moved) return moved;
    return write_atomic(path, json::write_json(access, json::Layout::Pretty));
}

}  // namespace morvik::agent
