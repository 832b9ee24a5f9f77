// Saving a stash over links that replaced tracked files or folders: libgit2's stash writes HEAD's
// content back through them once it has saved the work.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace morvik::git {

// git_stash_save with the links made safe: a tracked path beyond a link refuses, as git does,
// before anything changes ("'{path}' is beyond a symbolic link; nothing was stashed"); a link that
// replaced a tracked file is stashed as a link and replaced by HEAD's file, never written through.
// Errors: that text, libgit2's message.
Result<git_oid> save_stash_over_links(git_repository* repo, const std::filesystem::path& work,
                                      const git_signature* stasher, const std::string& message,
                                      std::uint32_t flags);

}  // namespace morvik::git
