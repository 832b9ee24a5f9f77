// Files a libgit2 checkout rewrites, removed just before it writes them, as git does.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace morvik::git {

// libgit2 rewrites a changed file in place (opened with O_TRUNC), and ext4 flushes every file
// truncated that way to disk when it is closed: 10,000 files rewritten cost seconds of waiting.
// git removes the old file and writes a new one. Given to a checkout, this notes each regular
// file libgit2 plans to rewrite with the same kind of file, and removes them all at its first
// progress report, which comes after the planning and its refusals and before any write, so a
// refused checkout removes nothing. The files written are the same.
class ReplacedFiles {
public:
    explicit ReplacedFiles(git_repository* repo);

    // Sets the options' progress callback and, when `options` has none, its notify callback.
    void attach(git_checkout_options& options);

    // For a notify callback of its own: call with each notification.
    void note(git_checkout_notify_t why, const char* path, const git_diff_file* target,
              const git_diff_file* workdir);

private:
    static int notify(git_checkout_notify_t why, const char* path, const git_diff_file* baseline,
                      const git_diff_file* target, const git_diff_file* workdir, void* payload);
    static void progress(const char* path, size_t completed, size_t total, void* payload);
    void remove_all();

    std::string workdir_;
    std::vector<std::string> paths_;
    bool removed_ = false;
};

// For a writer that cannot be given a checkout's callbacks (git_apply): the regular files it will
// rewrite in place are first replaced by copies of themselves, new files with git's modes (0666 or
// 0777 less the umask), so the write lands in a file of the work tree's own and never in a file
// another name (a hard link) shares. Error: "could not replace {path}: {cause}".
Status replace_with_copies(const std::filesystem::path& work, const std::vector<std::string>& paths);

}  // namespace morvik::git
