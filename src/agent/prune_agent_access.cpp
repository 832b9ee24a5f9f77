// Pruning the access record against the library.
#include "agent/prune_agent_access.hpp"

#include <map>
#include <set>
#include <string>

namespace morvik::agent {
namespace {

// Brings the access record in line with the ids the library still has: each map of rules is
// filtered by its own id set, the sessions' repositories by the repository set, and the counts add
// up to the answer.
template <class T>
std::size_t keep_known(std::map<std::string, T>& entries, const std::set<std::string>& ids) {
    return std::erase_if(entries, [&](const auto& entry) { return !ids.contains(entry.first); });
}

}  // namespace

bool prune_agent_access(AgentAccess& access, const LibraryIds& library) {
    std::size_t removed = keep_known(access.repos, library.repos) +
                          keep_known(access.projects, library.projects) +
                          keep_known(access.profiles, library.profiles);
    for (auto& [key, session] : access.sessions) removed += keep_known(session.repos, library.repos);
    // This has to come after the loop, which is what empties sessions; one that was already empty
    // goes too and counts as a removal.
    removed += std::erase_if(access.sessions, [](const auto& entry) { return entry.second.repos.empty(); });
    return removed > 0;
}

}  // namespace morvik::agent
