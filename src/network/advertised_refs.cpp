// Turning a remote's advertisement into branches and tags.
#include "network/advertised_refs.hpp"

#include <algorithm>

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/base/oid_text.hpp"

namespace morvik::network {

// Copies the heads libgit2 holds for a remote into plain strings, then sorts them by name prefix
// into branches and tags. The list advertised_heads returns is what split_advertised_refs takes.
// Branches end up sorted, so two advertisements that differ only in their order compare equal.
AdvertisedRefs split_advertised_refs(const std::vector<AdvertisedHead>& heads) {
    constexpr std::string_view branch_prefix = "refs/heads/";
    constexpr std::string_view tag_prefix = "refs/tags/";
    constexpr std::string_view peeled = "^{}";
    AdvertisedRefs refs;
    for (const auto& head : heads) {
        std::string_view name = head.name;
        if (name.size() >= branch_prefix.size() && name.starts_with(branch_prefix)) {
            refs.branches.emplace_back(name.substr(branch_prefix.size()));
        } else if (name.starts_with(tag_prefix)) {
            std::string_view rest = name.substr(tag_prefix.size());
            // insert_or_assign lets the peeled id win whichever entry comes first: v1 with id A
            // and v1^{} with id B leave v1 at B.
            if (rest.size() > peeled.size() && rest.ends_with(peeled))
                refs.tags.insert_or_assign(std::string{rest.substr(0, rest.size() - peeled.size())}, head.id);
            else
                refs.tags.emplace(std::string{rest}, head.id);
        }
    }
    std::stable_sort(refs.branches.begin(), refs.branches.end());
    return refs;
}

Result<std::vector<AdvertisedHead>> advertised_heads(git_remote* remote) {
    const git_remote_head** listed = nullptr;
    std::size_t count = 0;
    if (int rc = git_remote_ls(&listed, &count, remote); rc < 0) return fail(git::take_git_error(rc).text());
    std::vector<AdvertisedHead> heads;
    heads.reserve(count);
    // libgit2 owns the listed array, so names and ids are copied out of it.
    for (std::size_t i = 0; i < count; ++i)
        heads.push_back({replace_invalid_utf8(listed[i]->name), git::oid_text(listed[i]->oid)});
    return heads;
}

}  // namespace morvik::network
