// Every reference of a repository read once, for a call that lists them several times (branches,
// remote-tracking branches, tags, upstreams): libgit2 copies and sorts packed-refs for each new
// iterator, which on thousands of references cost more than what the lists do with them.
#pragma once

#include <git2.h>

#include <optional>
#include <string_view>
#include <vector>

#include "git/base/handles.hpp"

namespace morvik::git {

class ReferenceList {
public:
    // In the reference iterator's order, the order libgit2's branch iterator also walks. None when
    // a step fails: the callers then walk as before and meet the failure with their own texts.
    static std::optional<ReferenceList> read(git_repository* repo);

    // Calls `each(git_reference*)` for every reference whose name starts with `prefix`, in order,
    // until `each` answers a failure.
    template <class Each>
    auto for_each_under(std::string_view prefix, Each each) const -> decltype(each(nullptr)) {
        for (const auto& ref : refs_)
            if (std::string_view(git_reference_name(ref.get())).starts_with(prefix))
                if (auto done = each(ref.get()); !done) return done;
        return {};
    }

private:
    std::vector<Reference> refs_;
};

}  // namespace morvik::git
