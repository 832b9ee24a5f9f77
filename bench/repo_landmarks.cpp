// Finding the benchmarks' commits with a first-parent walk of main.
#include "repo_landmarks.hpp"

#include <vector>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/lookup_commit.hpp"
#include "git/base/oid_text.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::bench {
namespace {

// Picks the commits a benchmark reads by listing main's first-parent line, newest first, and
// choosing from it by position and parent count. The walk follows first parents alone, so commits
// that came in through a merge are left out. An empty line is an error, which lets find_landmarks
// use front() and index the list without checking.
Result<std::vector<git_oid>> first_parent_line(git_repository* repo) {
    git_revwalk* raw = nullptr;
    if (int rc = git_revwalk_new(&raw, repo); rc < 0) return fail(git::take_git_error(rc).text());
    git::Revwalk walk{raw};
    git_revwalk_simplify_first_parent(walk.get());
    if (int rc = git_revwalk_push_ref(walk.get(), "refs/heads/main"); rc < 0)
        return fail(git::take_git_error(rc).text());
    std::vector<git_oid> line;
    git_oid id;
    while (git_revwalk_next(&id, walk.get()) == 0) line.push_back(id);
    if (line.empty()) return fail("main has no commits");
    return line;
}

}  // namespace

Result<Landmarks> find_landmarks(const std::string& path) {
    auto repo = git::open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    auto line = first_parent_line(repo->get());
    if (!line) return std::unexpected(line.error());
    // The index stays below the size for any non-empty line: 10 commits give 9, and a single one
    // gives 0.
    Landmarks marks{git::oid_text(line->front()), std::nullopt,
                    git::oid_text((*line)[line->size() * 9 / 10])};
    // Only the newest 1,000 commits are searched; with no merge among them, merge stays empty.
    for (std::size_t i = 0; i < line->size() && i < 1000; ++i) {
        auto commit = git::lookup_commit(repo->get(), (*line)[i]);
        if (commit && git_commit_parentcount(commit->get()) > 1) {
            marks.merge = git::oid_text((*line)[i]);
            break;
        }
    }
    return marks;
}

}  // namespace morvik::bench
