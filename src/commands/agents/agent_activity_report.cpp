// Agents' activity entries.
#include "commands/agents/agent_activity_report.hpp"

#include <fmt/format.h>

#include "commands/dispatch/record_activity.hpp"
#include "core/json_nlohmann.hpp"
#include "core/unicode_text.hpp"
#include "mcp/current_agent.hpp"

namespace morvik::commands {
namespace {

using Json = nlohmann::json;

// Tolerates any JSON shape: a value that is not an array gives an empty list, and elements that
// are not strings are skipped, so ["a", 1, "b"] gives "a" and "b".
std::vector<std::string> strings_of(const Json& value) {
    std::vector<std::string> texts;
    if (!value.is_array()) return texts;
    for (const auto& element : value)
        if (element.is_string()) texts.push_back(element.get<std::string>());
    return texts;
}

std::string first_word(const std::string& text) {
    std::size_t end = 0;
    // Steps by whole code points while counting bytes, so the cut never falls inside a multi-byte
    // letter. Text that starts with a space or a sign gives an empty word.
    while (end < text.size()) {
        const CodePoint c = code_point_at(text, end);
        if (!is_alphabetic(c.value) && !is_numeric(c.value)) break;
        end += c.length;
    }
    return text.substr(0, end);
}

std::string record_summary(const Json& record) {
    // A fetch is described from its summary even when the record also has a message; a missing
    // summary becomes null and reads "Fetched.". Other tools fall back from the message to the
    // tool's name, then to empty text.
    if (record.contains("tool") && record["tool"] == "fetch")
        return fetch_summary_text(record.contains("summary") ? record["summary"] : Json());
    if (record.contains("message") && record["message"].is_string())
        return record["message"].get<std::string>();
    if (record.contains("tool") && record["tool"].is_string()) return record["tool"].get<std::string>();
    return "";
}

}  // namespace

std::string fetch_summary_text(const Json& summary) {
    if (summary.is_null()) return "Fetched.";
    std::vector<std::string> parts;
    // Each key is checked before it is read, because reading a missing key of a const nlohmann
    // value is undefined.
    if (summary.is_object() && summary.contains("new_commits") &&
        summary["new_commits"].is_number_integer()) {
        const auto n = summary["new_commits"].get<std::int64_t>();
        if (n > 0) parts.push_back(fmt::format("{} new commit{}", n, n == 1 ? "" : "s"));
    }
    // The order here is the order in the text. Two new commits and the new ref "dev" give "Fetched
    // — 2 new commits · new: dev"; a group without names is left out.
    for (const auto& [key, label] :
         {std::pair{"new_refs", "new"}, {"updated_refs", "moved"}, {"deleted_refs", "gone"}}) {
        const auto names = summary.is_object() && summary.contains(key) ? strings_of(summary[key])
                                                                        : std::vector<std::string>{};
        if (!names.empty()) parts.push_back(fmt::format("{}: {}", label, fmt::join(names, ", ")));
    }
    if (parts.empty()) return "Fetched \u2014 already up to date.";
    return fmt::format("Fetched \u2014 {}", fmt::join(parts, " \u00b7 "));
}

std::string summary_kind(const std::string& summary) {
    // The match is on the whole first word and its exact case: "Nothing to push" is "info", while
    // "Fetched — already up to date." starts with "Fetched" and is "success".
    const std::string word = first_word(summary);
    return word == "No" || word == "Already" || word == "Nothing" ? "info" : "success";
}

void report_agent_activity(app::AppHandle& app, const std::string& repo_id, Json record) {
    // The record must be an object or null, as nlohmann throws when a key is set on another type.
    // A repo_id already in it is overwritten.
    record["repo_id"] = repo_id;
    std::string summary;
    std::string kind;
    // An error text decides first, even an empty one, so a failed call is not classed by its
    // wording.
    if (record.contains("error") && record["error"].is_string()) {
        summary = record["error"].get<std::string>();
        kind = "error";
    } else {
        summary = record_summary(record);
        kind = summary_kind(summary);
    }
    const auto commands =
        record.contains("commands") ? strings_of(record["commands"]) : std::vector<std::string>{};
    // These stand in when the calling thread serves no agent.
    library::ActivityAgent agent{"agent", std::nullopt};
    if (auto current = mcp::current_agent()) agent = {current->label, current->id};
    (void)record_activity(app, repo_id, kind, summary, commands, agent);
    // Sent whatever record_activity returned, with the full record rather than the summary.
    app.emit("agent-activity", json::from_nlohmann(record));
}

}  // namespace morvik::commands
