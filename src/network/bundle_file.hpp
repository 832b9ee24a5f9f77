// A bundle file (git bundle create): a header naming references and the commits it needs, then a
// pack. libgit2 1.5.1 reaches no bundle, so its pack is taken in here, checked against what the
// receiving repository has, and its references shown through a view (source_view.hpp).
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace morvik::network {

struct BundleHeader {
    std::vector<std::string> prerequisites;                 // commits the pack's deltas need
    std::vector<std::pair<std::string, std::string>> refs;  // (id, name), "HEAD" among them
    std::uint64_t pack_offset = 0;                          // where the pack begins
};

// The file a plain path names when it is a bundle (its first line is "# v2 git bundle" or
// "# v3 git bundle"), as git tells a bundle from a repository; none otherwise (git reaches no
// bundle by a file:// URL).
std::optional<std::filesystem::path> bundle_file(const std::string& url);

// The header, as git reads it. Errors: "'{file}' isn't a bundle git can read: {why}".
Result<BundleHeader> read_bundle_header(const std::filesystem::path& file);

// Puts the bundle's pack into the repository's objects, unless it has every object the bundle's
// references name already, after checking that the repository has every commit the bundle needs
// ("Repository lacks these prerequisite commits: {ids}", as git says it). Errors: that text, or
// libgit2's while the pack is read.
Status take_bundle_pack(git_repository* repo, const std::filesystem::path& file, const BundleHeader& header);

}  // namespace morvik::network
