// The upstreams of local branches as git_branch_upstream finds them, without its remote lookup:
// libgit2 1.5.1's remote lookup matches configuration keys with regular expressions whose match
// data it never frees, which on a configuration of thousands of branches costs megabytes a call.
#pragma once

#include <git2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.hpp"
#include "git/base/handles.hpp"
#include "git/references/reference_list.hpp"
#include "git/references/remote_config.hpp"

namespace morvik::git {

// What git_reference_shorthand answers for a full reference name.
std::string_view reference_shorthand(std::string_view full);
// What readable_branch_name answers for a full reference name: the branch's short name when it
// is a local or remote-tracking branch and UTF-8 text.
std::optional<std::string> readable_branch_name_of(std::string_view full);

class BranchUpstreams {
public:
    // Reads the configuration once; the remote-tracking branches from `refs` where the caller
    // read the references. Error: libgit2's text.
    static Result<BranchUpstreams> read(git_repository* repo, const ReferenceList* refs = nullptr);

    // The reference that "branch.{name}.remote" and "branch.{name}.merge" name, through the first
    // fetch refspec of that remote whose source matches (the merge reference itself for the remote
    // "."); null when the branch has no upstream, its remote has no address, no refspec maps it
    // or the reference is missing, as git_branch_upstream fails then.
    Reference upstream_of(git_reference* branch) const;

    // That reference's full name whether it exists or not, as git_branch_upstream_name answers it.
    std::optional<std::string> upstream_name_of(git_reference* branch) const;

    // The same reference's full name and direct target (none for a symbolic one), kept per branch
    // for the callers that ask again.
    struct Found {
        std::string name;
        std::optional<git_oid> target;
    };
    const std::optional<Found>& found_upstream_of(git_reference* branch) const;

    // The branch's configuration ("branch.{name}.remote" and ".merge"), or none.
    const UpstreamSetting* configured(const std::string& branch) const;
    // The remotes that have an address, sorted.
    std::vector<std::string> remote_names() const;

private:
    struct Refspecs;
    git_repository* repo_ = nullptr;
    std::map<std::string, UpstreamSetting> branches_;
    std::map<std::string, std::shared_ptr<Refspecs>> remotes_;
    // The remote-tracking branches pointing straight at a commit, read in one walk: most
    // upstreams, found without a reference look-up each.
    std::unordered_map<std::string, git_oid> remote_targets_;
    mutable std::map<std::string, std::optional<Found>> found_;
};

}  // namespace morvik::git
