// What a fetch of one remote changed: its remote-tracking branches before and after, and the
// commits that arrived.
#pragma once

#include <git2.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::network {

struct FetchSummary {
    // Commits now reachable from the remote's branches that neither its branches before the fetch
    // nor any local branch reached.
    std::uint64_t new_commits = 0;
    std::vector<std::string> updated_refs;  // moved, in the order of the map after the fetch
    std::vector<std::string> new_refs;      // there after the fetch only
    std::vector<std::string> deleted_refs;  // there before only, in the order of the map before
    friend bool operator==(const FetchSummary&, const FetchSummary&) = default;
};

// A remote's branches by short name (origin/main) to the commit each points at, in byte order of
// the names; symbolic references (origin/HEAD) and names that are not UTF-8 are left out.
using RemoteTrackingMap = std::map<std::string, git_oid>;

// The branches under refs/remotes/{remote}/. Error: libgit2's text.
Result<RemoteTrackingMap> remote_tracking_refs(git_repository* repo, const std::string& remote);

// Compares the maps; walks history only when a branch appeared or moved. Error: libgit2's text.
Result<FetchSummary> count_fetched_commits(git_repository* repo, const RemoteTrackingMap& before,
                                           const RemoteTrackingMap& after);

constexpr auto json_shape(json::Tag<FetchSummary>) {
    using json::field;
    return json::record<FetchSummary>("FetchSummary", field("new_commits", &FetchSummary::new_commits),
                                      field("updated_refs", &FetchSummary::updated_refs),
                                      field("new_refs", &FetchSummary::new_refs),
                                      field("deleted_refs", &FetchSummary::deleted_refs));
}

}  // namespace morvik::network
