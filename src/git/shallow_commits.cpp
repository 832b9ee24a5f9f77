// Reading a shallow clone's list of cut commits.
#include "git/shallow_commits.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace morvik::git {

ShallowCommits read_shallow_commits(git_repository* repo) {
    ShallowCommits shallow;
    // The file belongs to the repository, not to one worktree: it sits in the common folder.
    std::ifstream in(std::filesystem::path(git_repository_commondir(repo)) / "shallow", std::ios::binary);
    if (!in) return shallow;
    std::ostringstream text;
    text << in.rdbuf();
    shallow.text = text.str();
    std::istringstream lines(shallow.text);
    for (std::string line; std::getline(lines, line);) {
        git_oid id;
        if (line.size() >= GIT_OID_HEXSZ && git_oid_fromstrn(&id, line.data(), GIT_OID_HEXSZ) == 0)
            shallow.ids.insert(id);
    }
    return shallow;
}

}  // namespace morvik::git
