// The LFS state of a repository without the network: how many LFS files HEAD has and how many are
// still stubs, and the locks last seen.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "core/json_record.hpp"
#include "lfs/lock_cache.hpp"

namespace morvik::lfs {

struct LfsNotUsed {};
struct LfsFileCounts {
    std::uint64_t stubs = 0;
    std::uint64_t total = 0;
};
using LfsStatus = std::variant<LfsNotUsed, LfsFileCounts>;

constexpr auto json_shape(json::Tag<LfsNotUsed>) {
    return json::record<LfsNotUsed>("NotUsed");
}
constexpr auto json_shape(json::Tag<LfsFileCounts>) {
    using json::field;
    return json::record<LfsFileCounts>("Files", field("stubs", &LfsFileCounts::stubs),
                                       field("total", &LfsFileCounts::total));
}
constexpr auto json_shape(json::Tag<LfsStatus>) {
    return json::tagged<LfsStatus>("LfsStatus", "state", {"not_used", "files"});
}

// Not used when the repository cannot be opened, has no work folder or HEAD tree, or its
// attributes route nothing to LFS. Never fails.
LfsStatus lfs_file_counts(const std::string& folder);

json::Value lfs_status_to_value(const LfsStatus& status);
std::string serialize_lfs_status(const LfsStatus& status);

// The lock cache of the repository, or the empty Locks. Never fails, never asks a server.
Locks cached_locks(const std::string& folder);

}  // namespace morvik::lfs
