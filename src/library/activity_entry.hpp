// One line of the activity log: what was done to a repository, with its equivalent git command
// lines, and who did it. Also the payload of "log-entry" and the reply of log_append.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.hpp"

namespace morvik::library {

// The AI agent that made a change: its name and, when the agent code has one, its number.
struct ActivityAgent {
    std::string name;
    std::optional<std::uint64_t> id;
};

struct Entry {
    std::string id;                     // "{time}-{counter}"
    std::int64_t time = 0;              // milliseconds since 1970-01-01 UTC
    std::string repo_id;                // as the caller gave it; may be empty
    std::string repo;                   // the repository's library name at the time, or empty
    std::string kind;                   // "info", "error" or "success"
    std::string text;                   // secrets blanked
    std::vector<std::string> commands;  // secrets blanked
    bool agent = false;
    std::optional<std::string> agent_name;
    std::optional<std::uint64_t> agent_id;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// What a caller hands the log; the log adds the time and the id and blanks the secrets.
struct NewEntry {
    std::string repo_id;
    std::string repo;
    std::string kind;
    std::string text;
    std::vector<std::string> commands;
    std::optional<ActivityAgent> agent;
};

// A repeated key or a key of the wrong type makes a line unreadable; unknown keys are skipped.
// The two agent keys are written only when the entry has them. One field a line:
// clang-format off
constexpr auto json_shape(json::Tag<Entry>) {
    using json::field;
    return json::record<Entry>("Entry",
        field("id", &Entry::id),
        field("time", &Entry::time),
        field("repo_id", &Entry::repo_id),
        field("repo", &Entry::repo),
        field("kind", &Entry::kind),
        field("text", &Entry::text),
        field("commands", &Entry::commands).or_default(),
        field("agent", &Entry::agent).or_default(),
        field("agent_name", &Entry::agent_name).omit_when_none(),
        field("agent_id", &Entry::agent_id).omit_when_none());
}
// clang-format on

// The entry as a day file stores it: compact JSON and one line feed.
std::string entry_line(const Entry& entry);

// One day-file line read back as an entry; none when it is not valid UTF-8 or not an Entry
// (an empty line included).
std::optional<Entry> read_entry_line(std::string_view line);

}  // namespace morvik::library
