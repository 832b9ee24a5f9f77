// Reading the part of the history above a commit, and descent within it.
#include "git/commit_descendants.hpp"

#include "git/git_error.hpp"
#include "git/handles.hpp"
#include "git/lookup_commit.hpp"

namespace morvik::git {

Result<CommitDescendants> CommitDescendants::read(git_repository* repo, std::span<const git_oid> tips,
                                                  const git_oid& commit) {
    CommitDescendants part;
    part.repo_ = repo;
    part.commit_ = commit;
    if (tips.empty()) return part;
    git_revwalk* raw = nullptr;
    if (int rc = git_revwalk_new(&raw, repo); rc < 0) return fail(take_git_error(rc).text());
    Revwalk walk{raw};
    for (const git_oid& tip : tips)
        if (int rc = git_revwalk_push(walk.get(), &tip); rc < 0) return fail(take_git_error(rc).text());
    if (int rc = git_revwalk_hide(walk.get(), &commit); rc < 0) return fail(take_git_error(rc).text());
    git_oid id;
    for (;;) {
        int rc = git_revwalk_next(&id, walk.get());
        if (rc == GIT_ITEROVER) break;
        if (rc < 0) return fail(take_git_error(rc).text());
        part.index_.emplace(id, static_cast<std::uint32_t>(part.ids_.size()));
        part.ids_.push_back(id);
    }
    part.parents_begin_.assign(part.ids_.size(), not_read);
    part.parent_count_.assign(part.ids_.size(), 0);
    part.descent_.assign(part.ids_.size(), Descent::Unknown);
    return part;
}

// A parent outside the part is the commit itself or one of its ancestors: everything else
// reachable from the tips was walked.
Result<std::span<const std::uint32_t>> CommitDescendants::parents_of(std::uint32_t node) {
    if (parents_begin_[node] == not_read) {
        auto commit = lookup_commit(repo_, ids_[node]);
        if (!commit) return std::unexpected(commit.error());
        parents_begin_[node] = static_cast<std::uint32_t>(parents_.size());
        parent_count_[node] = git_commit_parentcount(commit->get());
        for (unsigned i = 0; i < parent_count_[node]; ++i) {
            const git_oid* parent = git_commit_parent_id(commit->get(), i);
            auto found = index_.find(*parent);
            if (found != index_.end())
                parents_.push_back(found->second);
            else
                parents_.push_back(git_oid_equal(parent, &commit_) ? the_commit : older);
        }
    }
    return std::span<const std::uint32_t>(parents_).subspan(parents_begin_[node], parent_count_[node]);
}

Result<bool> CommitDescendants::descends(const git_oid& id) {
    auto found = index_.find(id);
    if (found == index_.end()) return false;
    return descends_at(found->second);
}

// A node descends when one of its parents is the commit or descends. Depth first without
// recursion (lines run to hundreds of thousands of commits), first parents first, each node
// settled once; the search stops at the first path that reaches the commit.
Result<bool> CommitDescendants::descends_at(std::uint32_t start) {
    struct Frame {
        std::uint32_t node;
        std::uint32_t next = 0;  // the next of its parents to look at
    };
    std::vector<Frame> stack{{start}};
    while (!stack.empty() && descent_[start] == Descent::Unknown) {
        Frame& top = stack.back();
        if (descent_[top.node] != Descent::Unknown) {
            stack.pop_back();
            continue;
        }
        auto parents = parents_of(top.node);
        if (!parents) return std::unexpected(parents.error());
        if (top.next == parents->size()) {
            descent_[top.node] = Descent::No;
            stack.pop_back();
            continue;
        }
        std::uint32_t parent = (*parents)[top.next++];
        if (parent == older || (parent != the_commit && descent_[parent] == Descent::No)) continue;
        if (parent == the_commit || descent_[parent] == Descent::Yes) {
            // Each node on the stack reaches the commit through the one above it.
            for (const Frame& f : stack) descent_[f.node] = Descent::Yes;
            break;
        }
        stack.push_back({parent});
    }
    return descent_[start] == Descent::Yes;
}

Result<std::vector<git_oid>> CommitDescendants::first_parent_line(const git_oid& id) {
    std::vector<git_oid> line;
    auto found = index_.find(id);
    if (found == index_.end()) return line;
    for (std::uint32_t node = found->second;;) {
        line.push_back(ids_[node]);
        auto parents = parents_of(node);
        if (!parents) return std::unexpected(parents.error());
        if (parents->empty() || parents->front() == the_commit || parents->front() == older) return line;
        node = parents->front();
    }
}

}  // namespace morvik::git
