// Log pages: the walk from every branch, remote branch and tag, its labels, its lanes and rows.
#include "git/commit_log.hpp"

#include <limits>
#include <unordered_map>
#include <utility>

#include "core/unicode_text.hpp"
#include "git/commit_graph.hpp"
#include "git/commit_texts.hpp"
#include "git/git_error.hpp"
#include "git/graph_lanes.hpp"
#include "git/handles.hpp"
#include "git/lookup_commit.hpp"
#include "git/oid_text.hpp"
#include "git/open_repo.hpp"
#include "git/reference_iteration.hpp"

namespace morvik::git {
namespace {

using LabelMap = std::unordered_map<git_oid, std::vector<RefLabel>, OidHash, OidEqual>;

struct Walk {
    Revwalk walk;
    LabelMap labels;
};

// Pushes every local branch, remote branch and tag onto the walk and labels its commit. HEAD is
// no start point: a detached commit on no branch or tag is not in the log.
Status push_start_points(git_repository* repo, Walk& walk) {
    return for_each_reference(repo, [&](git_reference* ref) -> Status {
        if (git_reference_type(ref) == GIT_REFERENCE_SYMBOLIC) return {};
        const char* name = git_reference_name(ref);
        if (!is_valid_utf8(name)) return {};
        auto label = label_of_reference(name);
        if (!label) return {};  // stash, notes, the program's own kept references
        auto commit = peeled_commit_id(ref);
        if (!commit) return {};
        walk.labels[*commit].push_back(std::move(*label));
        if (int rc = git_revwalk_push(walk.walk.get(), &*commit); rc < 0)
            return fail(take_git_error(rc).text());
        return {};
    });
}

Result<Walk> start_walk(git_repository* repo) {
    git_revwalk* raw = nullptr;
    if (int rc = git_revwalk_new(&raw, repo); rc < 0) return fail(take_git_error(rc).text());
    Walk walk{Revwalk{raw}, {}};
    if (int rc = git_revwalk_sorting(walk.walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME); rc < 0)
        return fail(take_git_error(rc).text());
    if (auto pushed = push_start_points(repo, walk); !pushed) return std::unexpected(pushed.error());
    return walk;
}

LogRow make_row(git_commit* commit, std::span<const git_oid> parents, LabelMap& labels, LaneRecord lanes) {
    LogRow row;
    row.id = oid_text(*git_commit_id(commit));
    row.short_id = short_id_of(row.id);
    row.summary = commit_summary_text(commit);
    const git_signature* author = git_commit_author(commit);
    row.author = text_or_empty(author->name);
    row.time = author->when.time;
    row.parents.reserve(parents.size());
    for (const git_oid& parent : parents) row.parents.push_back(oid_text(parent));
    if (auto found = labels.find(*git_commit_id(commit)); found != labels.end()) {
        row.refs = std::move(found->second);
        labels.erase(found);
        if (row.refs.size() > 1) sort_labels(row.refs);
    }
    row.lane = lanes.lane;
    row.incoming = std::move(lanes.incoming);
    row.outgoing = std::move(lanes.outgoing);
    row.through = std::move(lanes.through);
    return row;
}

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

// Lanes depend only on the commits before a row, so one pass in walk order assigns them, skips
// the first `skip` commits and builds the rows of the rest, each commit looked up once. A skipped
// commit needs only its parents, which the commit-graph gives without a look-up when it holds it.
Result<LogPage> unfiltered_page(git_repository* repo, Walk& walk, std::uint64_t skip, std::uint64_t target) {
    LogPage page;
    GraphLanes lanes;
    std::optional<CommitGraph> graph = skip > 0 ? CommitGraph::open(repo) : std::nullopt;
    std::vector<git_oid> graph_parents;
    git_oid id;
    for (std::uint64_t taken = 0;; ++taken) {
        if (taken == target) {
            page.has_more = git_revwalk_next(&id, walk.walk.get()) == 0;
            break;
        }
        int rc = git_revwalk_next(&id, walk.walk.get());
        if (rc == GIT_ITEROVER) break;
        if (rc < 0) return fail(take_git_error(rc).text());
        if (taken < skip && graph && graph->parents(id, graph_parents)) {
            lanes.pass(id, graph_parents);
            continue;
        }
        auto commit = lookup_commit(repo, id);
        if (!commit) return std::unexpected(commit.error());
        std::vector<git_oid> parents = parent_ids(commit->get());
        if (taken < skip) {
            lanes.pass(id, parents);
            continue;
        }
        LaneRecord record = lanes.assign(id, parents);
        page.rows.push_back(make_row(commit->get(), parents, walk.labels, std::move(record)));
    }
    page.lane_count = lanes.slot_count();
    git_error_clear();  // the probe for one more commit may have failed; that is not this page's error
    return page;
}

// Matching commits only, counted by `skip` and `limit`, without lanes.
Result<LogPage> filtered_page(git_repository* repo, Walk& walk, std::uint64_t skip, std::uint64_t target,
                              const LogFilter& filter) {
    LogFilterMatch match{filter};
    LogPage page;
    git_oid id;
    for (std::uint64_t matched = 0;;) {
        int rc = git_revwalk_next(&id, walk.walk.get());
        if (rc == GIT_ITEROVER) break;
        if (rc < 0) return fail(take_git_error(rc).text());
        auto commit = lookup_commit(repo, id);
        if (!commit) return std::unexpected(commit.error());
        if (!match.matches(commit->get())) continue;
        if (matched == target) {
            page.has_more = true;
            break;
        }
        if (matched++ < skip) continue;
        page.rows.push_back(make_row(commit->get(), parent_ids(commit->get()), walk.labels, {}));
    }
    page.lane_count = page.rows.empty() ? 0 : 1;
    return page;
}

}  // namespace

Result<LogPage> log_page(const std::string& path, std::uint64_t skip, std::uint64_t limit,
                         const LogFilter& filter) {
    auto repo = open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    auto walk = start_walk(repo->get());
    if (!walk) return std::unexpected(walk.error());
    std::uint64_t target = saturating_sum(skip, limit);
    if (log_filter_is_empty(filter)) return unfiltered_page(repo->get(), *walk, skip, target);
    return filtered_page(repo->get(), *walk, skip, target, filter);
}

}  // namespace morvik::git
