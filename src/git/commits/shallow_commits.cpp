// Reading a shallow clone's list of cut commits.
#include "git/commits/shallow_commits.hpp"

#include <filesystem>
#include <sstream>

#include "core/read_bounded_file.hpp"

namespace morvik::git {

namespace {

// A line per cut commit: room for tens of millions of them.
constexpr std::uint64_t largest_shallow_file = 1ull << 30;

}  // namespace

Result<ShallowCommits> read_shallow_commits(git_repository* repo) {
    ShallowCommits shallow;
    // The file belongs to the repository, not to one worktree: it sits in the common folder.
    auto text = read_bounded_file(std::filesystem::path(git_repository_commondir(repo)) / "shallow",
                                  largest_shallow_file);
    if (!text) return fail(text.error());
    if (!*text) return shallow;
    shallow.text = std::move(**text);
    std::istringstream lines(shallow.text);
    for (std::string line; std::getline(lines, line);) {
        git_oid id;
        if (line.size() >= GIT_OID_HEXSZ && git_oid_fromstrn(&id, line.data(), GIT_OID_HEXSZ) == 0)
            shallow.ids.insert(id);
    }
    return shallow;
}

}  // namespace morvik::git
