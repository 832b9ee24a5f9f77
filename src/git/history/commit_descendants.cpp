// Exploring the history above a commit: descent, first-parent lines and the commit's ancestry.
#include "git/history/commit_descendants.hpp"

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/lookup_commit.hpp"

namespace morvik::git {

Result<CommitDescendants> CommitDescendants::read(git_repository* repo, std::span<const git_oid> tips,
                                                  const git_oid& commit) {
    CommitDescendants part;
    part.repo_ = repo;
    part.tips_.assign(tips.begin(), tips.end());
    part.graph_ = CommitGraph::open(repo);
    if (part.graph_) part.commit_level_ = part.graph_->generation(commit).value_or(no_level);
    part.node_of(commit);  // node 0
    if (part.commit_level_ == no_level) {
        if (auto walked = part.read_walked_part(); !walked) return std::unexpected(walked.error());
    } else {
        part.ancestor_[the_commit] = true;
        part.frontier_.emplace(part.commit_level_, the_commit);
    }
    return part;
}

// Everything reachable from the tips that is neither the commit nor one of its ancestors.
Status CommitDescendants::read_walked_part() {
    walked_.emplace();
    if (tips_.empty()) return {};
    git_revwalk* raw = nullptr;
    if (int rc = git_revwalk_new(&raw, repo_); rc < 0) return fail(take_git_error(rc).text());
    Revwalk walk{raw};
    for (const git_oid& tip : tips_)
        if (int rc = git_revwalk_push(walk.get(), &tip); rc < 0) return fail(take_git_error(rc).text());
    if (int rc = git_revwalk_hide(walk.get(), &ids_[the_commit]); rc < 0)
        return fail(take_git_error(rc).text());
    git_oid id;
    for (;;) {
        int rc = git_revwalk_next(&id, walk.get());
        if (rc == GIT_ITEROVER) return {};
        if (rc < 0) return fail(take_git_error(rc).text());
        walked_->insert(id);
    }
}

std::uint32_t CommitDescendants::node_of(const git_oid& id) {
    auto [found, added] = index_.emplace(id, static_cast<std::uint32_t>(ids_.size()));
    if (!added) return found->second;
    ids_.push_back(id);
    level_.push_back(commit_level_ != no_level ? graph_->generation(id).value_or(no_level) : no_level);
    parents_begin_.push_back(UINT32_MAX);
    parent_count_.push_back(0);
    descent_.push_back(Descent::Unknown);
    ancestor_.push_back(false);
    line_ends_.emplace_back(UINT32_MAX, UINT32_MAX);
    return found->second;
}

Result<std::span<const std::uint32_t>> CommitDescendants::parents_of(std::uint32_t node) {
    if (parents_begin_[node] == UINT32_MAX) {
        std::vector<git_oid> ids;
        if (!graph_ || !graph_->parents(ids_[node], ids)) {
            auto commit = lookup_commit(repo_, ids_[node]);
            if (!commit) return std::unexpected(commit.error());
            ids = parent_ids(commit->get());
        }
        std::vector<std::uint32_t> nodes;
        for (const git_oid& parent : ids) nodes.push_back(node_of(parent));
        parents_begin_[node] = static_cast<std::uint32_t>(parents_.size());
        parent_count_[node] = static_cast<std::uint32_t>(nodes.size());
        parents_.insert(parents_.end(), nodes.begin(), nodes.end());
    }
    return std::span<const std::uint32_t>(parents_).subspan(parents_begin_[node], parent_count_[node]);
}

bool CommitDescendants::may_descend(std::uint32_t node) const {
    if (node == the_commit) return false;
    if (walked_) return walked_->contains(ids_[node]);
    // Levels rise strictly from parent to child, so a descendant stands above the commit's level;
    // a commit the graph does not hold is newer than the graph and may.
    return level_[node] == no_level || level_[node] > commit_level_;
}

Result<bool> CommitDescendants::descends(const git_oid& id) {
    std::uint32_t node = node_of(id);
    if (!may_descend(node)) return false;
    return descends_at(node);
}

// A node descends when one of its parents is the commit or descends. Depth first without
// recursion (lines run to hundreds of thousands of commits), first parents first, each node
// settled once; the search ends at the first path that reaches the commit.
Result<bool> CommitDescendants::descends_at(std::uint32_t start) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack{{start, 0}};  // node, next parent
    while (!stack.empty() && descent_[start] == Descent::Unknown) {
        auto [node, next] = stack.back();
        if (descent_[node] != Descent::Unknown) {
            stack.pop_back();
            continue;
        }
        auto parents = parents_of(node);
        if (!parents) return std::unexpected(parents.error());
        if (next == parents->size()) {
            descent_[node] = Descent::No;
            stack.pop_back();
            continue;
        }
        std::uint32_t parent = (*parents)[next];
        stack.back().second = next + 1;
        if (parent == the_commit || descent_[parent] == Descent::Yes) {
            // Each node on the stack reaches the commit through the one above it.
            for (const auto& frame : stack) descent_[frame.first] = Descent::Yes;
            break;
        }
        if (descent_[parent] == Descent::Unknown && may_descend(parent)) stack.emplace_back(parent, 0);
    }
    return descent_[start] == Descent::Yes;
}

// With levels: every ancestor at or above the node's level is found once the ancestors above it
// are expanded, highest level first; each is expanded once for all questions.
Result<bool> CommitDescendants::is_ancestor(std::uint32_t node) {
    if (node == the_commit) return false;
    if (walked_) return !walked_->contains(ids_[node]);  // reachable, yet not walked
    if (level_[node] == no_level || level_[node] >= commit_level_) return false;
    while (!frontier_.empty() && frontier_.top().first >= level_[node]) {
        std::uint32_t expanded = frontier_.top().second;
        frontier_.pop();
        auto read = parents_of(expanded);
        if (!read) return std::unexpected(read.error());
        const std::vector<std::uint32_t> parents(read->begin(), read->end());
        for (std::uint32_t parent : parents) {
            if (ancestor_[parent]) continue;
            if (level_[parent] == no_level) {
                // An uncomputed level below the commit: levels cannot bound this history.
                commit_level_ = no_level;
                if (auto walked = read_walked_part(); !walked) return std::unexpected(walked.error());
                return is_ancestor(node);
            }
            ancestor_[parent] = true;
            frontier_.emplace(level_[parent], parent);
        }
    }
    return bool(ancestor_[node]);
}

Result<std::optional<std::uint32_t>> CommitDescendants::line_next(std::uint32_t node) {
    auto parents = parents_of(node);
    if (!parents) return std::unexpected(parents.error());
    if (parents->empty() || parents->front() == the_commit) return std::nullopt;
    std::uint32_t first = parents->front();  // the span goes stale once more parents are read
    auto older = is_ancestor(first);
    if (!older) return std::unexpected(older.error());
    if (*older) return std::nullopt;
    return first;
}

Result<CommitDescendants::LineEnds> CommitDescendants::line_ends(const git_oid& tip) {
    std::uint32_t start = node_of(tip);
    auto start_older = is_ancestor(start);
    if (!start_older) return std::unexpected(start_older.error());
    if (start == the_commit || *start_older) return fail("the first-parent walk came back empty");
    // Down the line to its end or to a part already settled, then settle the way back up.
    std::vector<std::uint32_t> path;
    std::pair<std::uint32_t, std::uint32_t> below{UINT32_MAX, UINT32_MAX};  // oldest, oldest descendant
    for (std::uint32_t node = start;;) {
        if (line_ends_[node].first != UINT32_MAX) {
            below = line_ends_[node];
            break;
        }
        path.push_back(node);
        auto next = line_next(node);
        if (!next) return std::unexpected(next.error());
        if (!*next) break;
        node = **next;
    }
    for (auto node = path.rbegin(); node != path.rend(); ++node) {
        auto descends = may_descend(*node) ? descends_at(*node) : Result<bool>(false);
        if (!descends) return std::unexpected(descends.error());
        std::uint32_t oldest = below.first == UINT32_MAX ? *node : below.first;
        // The oldest descendant is this node unless the one below it on the line descends.
        std::uint32_t oldest_descendant = *descends && below.second == UINT32_MAX ? *node : below.second;
        below = {oldest, *descends ? oldest_descendant : UINT32_MAX};
        line_ends_[*node] = below;
    }
    auto parents = parents_of(below.first);
    if (!parents) return std::unexpected(parents.error());
    bool child = !parents->empty() && parents->front() == the_commit;
    std::uint32_t merge = below.second == UINT32_MAX ? start : below.second;
    return LineEnds{ids_[below.first], ids_[merge], child};
}

}  // namespace morvik::git
