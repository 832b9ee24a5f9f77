// Scope texts of the status log and the entries each one selects.
#include "library/activity_scope.hpp"

#include <fmt/format.h>

namespace morvik::library {

namespace {

template <class... Visit>
struct Overloaded : Visit... {
    using Visit::operator()...;
};

}  // namespace

Result<LogScope> parse_log_scope(const std::string& scope, const std::optional<std::string>& repo_id) {
    if (scope == "all") return AllEntries{};
    if (scope == "agents") return AgentEntries{};
    if (scope == "repo") {
        if (!repo_id || repo_id->empty()) return fail("the repository scope needs a repository id");
        return RepoEntries{*repo_id};
    }
    return fail(fmt::format("unknown log scope: {}", scope));
}

bool is_in_scope(const Entry& entry, const LogScope& scope) {
    return std::visit(Overloaded{
                          [](const AllEntries&) { return true; },
                          [&](const AgentEntries&) { return entry.agent; },
                          [&](const RepoEntries& repo) { return entry.repo_id == repo.repo_id; },
                      },
                      scope);
}

}  // namespace morvik::library
