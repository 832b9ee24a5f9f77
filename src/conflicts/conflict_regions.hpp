// The three-way line merge behind the merge editor: a conflicted file cut into aligned regions.
#pragma once

#include <string_view>
#include <vector>

#include "conflicts/conflict_lines.hpp"
#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::conflicts {

enum class RegionKind { Same, Ours, Theirs, Both, Conflict };

constexpr auto json_shape(json::Tag<RegionKind>) {
    return json::choices<RegionKind>("RegionKind", {{"same", RegionKind::Same},
                                                    {"ours", RegionKind::Ours},
                                                    {"theirs", RegionKind::Theirs},
                                                    {"both", RegionKind::Both},
                                                    {"conflict", RegionKind::Conflict}});
}

struct ConflictRegion {
    RegionKind kind = RegionKind::Same;
    Lines base;
    Lines ours;
    Lines theirs;
    bool operator==(const ConflictRegion&) const = default;
};

constexpr auto json_shape(json::Tag<ConflictRegion>) {
    using json::field;
    return json::record<ConflictRegion>(
        "ConflictRegion", field("kind", &ConflictRegion::kind), field("base", &ConflictRegion::base),
        field("ours", &ConflictRegion::ours), field("theirs", &ConflictRegion::theirs));
}

// The regions of the three versions, in file order; conflicts fewer than four unchanged lines
// apart are joined. Error: the library's message when a diff fails.
Result<std::vector<ConflictRegion>> build_regions(std::string_view base, std::string_view ours,
                                                  std::string_view theirs);

}  // namespace morvik::conflicts
