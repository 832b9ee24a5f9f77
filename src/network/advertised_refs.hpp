// What a remote advertises, as remote checks keep it: its branch names and the commit each of its
// tags names.
#pragma once

#include <git2.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::network {

struct AdvertisedRefs {
    std::vector<std::string> branches;        // names under refs/heads/, sorted by bytes
    std::map<std::string, std::string> tags;  // tag name to the full commit id
    friend bool operator==(const AdvertisedRefs&, const AdvertisedRefs&) = default;
};

// One advertised head: its name and id, in the order the remote sent them.
struct AdvertisedHead {
    std::string name;
    std::string id;
};

// Branches and tags of the heads; an annotated tag's peeled "^{}" entry wins over the tag object,
// other names (HEAD) are left out.
AdvertisedRefs split_advertised_refs(const std::vector<AdvertisedHead>& heads);

// The heads a connected (or just fetched) remote advertised; names that are not UTF-8 are taken
// in a lossy form. Error: libgit2's text.
Result<std::vector<AdvertisedHead>> advertised_heads(git_remote* remote);

}  // namespace morvik::network
