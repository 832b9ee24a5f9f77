// The files that "include" and "includeIf" sections name, followed as git 2.39 follows them:
// every condition it knows (gitdir:, gitdir/i:, onbranch:, hasconfig:remote.*.url:), "~/" and
// "~user/" from the user's home, a relative path from the naming file's folder. libgit2 1.5.1
// knows no hasconfig condition, and takes "~" for the program's own configuration folder.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace morvik::git {

// What the conditions are tested against.
struct IncludeContext {
    git_repository* repo = nullptr;
    std::string git_dir;                // without a trailing slash
    std::optional<std::string> branch;  // HEAD's branch, short; none when detached or unborn
    std::vector<std::string> remote_urls;
};

// The context of the repository, with the remote URLs of `configs` and of `extra_urls`.
IncludeContext include_context(git_repository* repo, const std::vector<git_config*>& configs,
                               std::vector<std::string> extra_urls);

// Adds to `config` every file that `file` includes, and theirs in turn, each at the next level
// from `level` on.
void add_included_files(git_config* config, int& level, const std::filesystem::path& file,
                        const IncludeContext& context);

}  // namespace morvik::git
