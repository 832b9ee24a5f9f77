// One backward pass from the commit to the newest commit: a commit descends when one of its
// parents is the commit or descends, and its parents all stand after it.
#include "git/history/descent_in_order.hpp"

#include <unordered_map>

#include "git/commits/graph_lanes.hpp"

namespace morvik::git {

// Answers questions of descent using indices into the sorted history. The constructor marks the
// commits that descend from the given one, indices_of turns tips into indices, and line_end
// follows first parents from such an index. The order is kept by reference, so it must outlive
// this object.
DescentInOrder::DescentInOrder(const HistoryOrder& order, const git_oid& commit) : order_(order) {
    for (std::uint32_t i = 0; i < order.ids.size(); ++i)
        if (git_oid_equal(&order.ids[i], &commit)) {
            commit_ = i;
            break;
        }
    if (!commit_) return;
    descends_.assign(*commit_, 0);
    // Goes from the commit towards index 0, so a parent's flag is settled before its children read
    // it. With the commit at 3, where 2 has parent 3 and 0 has parent 2, 2 is marked first and
    // then 0.
    for (std::uint32_t i = *commit_; i-- > 0;)
        for (std::uint32_t parent : order.parents_of(i))
            if (parent == *commit_ || (parent < *commit_ && descends_[parent] != 0)) {
                descends_[i] = 1;
                break;
            }
}

std::vector<std::optional<std::uint32_t>> DescentInOrder::indices_of(std::span<const git_oid> tips) const {
    std::vector<std::optional<std::uint32_t>> indices(tips.size());
    if (!commit_) return indices;
    std::unordered_map<git_oid, std::vector<std::size_t>, OidHash, OidEqual> wanted;
    // Equal tips share one key, and each of them receives the index.
    for (std::size_t t = 0; t < tips.size(); ++t) wanted[tips[t]].push_back(t);
    for (std::uint32_t i = 0; i <= *commit_; ++i)
        if (auto found = wanted.find(order_.ids[i]); found != wanted.end())
            for (std::size_t t : found->second) indices[t] = i;
    return indices;
}

DescentInOrder::LineEnd DescentInOrder::line_end(std::uint32_t tip) {
    constexpr std::uint32_t unknown = UINT32_MAX;
    if (ends_.empty()) ends_.assign(descends_.size(), unknown);
    std::vector<std::uint32_t> passed;
    std::uint32_t at = tip;
    std::uint32_t end = unknown;
    while (end == unknown) {
        // `ends_` covers only indices above the commit, so `tip` must be one that descends.
        if (ends_[at] != unknown) {
            end = ends_[at];
            break;
        }
        passed.push_back(at);
        auto parents = order_.parents_of(at);
        if (!parents.empty() && parents.front() == *commit_)
            end = *commit_;
        else if (parents.empty() || !descends(parents.front()))
            end = at;
        else
            at = parents.front();
    }
    for (std::uint32_t commit : passed) ends_[commit] = end;
    return end == *commit_ ? LineEnd{true, 0} : LineEnd{false, end};
}

}  // namespace morvik::git
