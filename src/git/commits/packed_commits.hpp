// Commit headers read straight from the repository's pack files, for sorting a history that no
// commit-graph describes: only the commit's own bytes are read and inflated, with no object
// cache and no hash check (git does not hash what it reads either). Anything else (a loose
// object, a delta, an object of another type, a pack it cannot read) is left to libgit2.
#pragma once

#include <git2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "git/commits/commit_header.hpp"

namespace morvik::git {

class PackedCommits {
public:
    // The packs of the repository's own object folder; none readable gives an empty reader.
    static PackedCommits open(git_repository* repo);

    // The commit's header, or none when these packs do not hold it as a plain commit entry.
    std::optional<CommitHeader> read(const git_oid& id);

    // Whether one of these packs lists the object, in whatever form it is stored there (a delta too).
    bool holds(const git_oid& id) const;

    // The object's type where these packs store it whole, from one small read of its entry's
    // header; none for a delta (its type is its base's) or an object they do not list.
    std::optional<git_object_t> stored_type(const git_oid& id) const;

    // The file names of the packs read from ("pack-{hash}.pack"): their names are their content's
    // hash, so while they are there every commit read from them is too.
    std::vector<std::string> pack_names() const;

    struct Pack;
    struct Inflater;
    PackedCommits(PackedCommits&&) noexcept;
    PackedCommits& operator=(PackedCommits&&) noexcept;
    ~PackedCommits();

private:
    PackedCommits() = default;
    std::vector<std::unique_ptr<Pack>> packs_;
    std::unique_ptr<Inflater> inflater_;
};

}  // namespace morvik::git
