// Merge options with git's rename limit read from the repository's configuration.
#include "git/changes/merge_options.hpp"

#include "git/base/config_flag.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {
namespace {

// As git reads it: diff.renameLimit, overridden by merge.renameLimit when that is set.
int rename_limit(git_repository* repo) {
    git_config* raw = nullptr;
    if (git_repository_config_snapshot(&raw, repo) < 0) {
        git_error_clear();
        return git_merge_rename_limit;
    }
    Config config{raw};
    auto limit = config_number(config.get(), "merge.renameLimit");
    if (!limit) limit = config_number(config.get(), "diff.renameLimit");
    return limit && *limit > 0 ? *limit : git_merge_rename_limit;
}

}  // namespace

git_merge_options merge_options(git_repository* repo) {
    git_merge_options options;
    git_merge_options_init(&options, GIT_MERGE_OPTIONS_VERSION);
    options.target_limit = static_cast<unsigned int>(rename_limit(repo));
    return options;
}

}  // namespace morvik::git
