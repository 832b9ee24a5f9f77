// Presence by the graph's positions, then by the object database's indexes and loose files.
#include "git/commits/commit_presence.hpp"

#include <algorithm>

#include "git/base/handles.hpp"

namespace morvik::git {

bool commits_present(git_repository* repo, const CommitGraph* graph, std::span<const git_oid> ids) {
    git_odb* raw = nullptr;
    if (git_repository_odb(&raw, repo) < 0) {
        git_error_clear();
        return false;
    }
    Odb odb(raw);
    return std::ranges::all_of(ids, [&](const git_oid& id) {
        return (graph && graph->position(id)) || git_odb_exists(odb.get(), &id) == 1;
    });
}

}  // namespace morvik::git
