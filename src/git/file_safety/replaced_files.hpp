// Files a libgit2 checkout rewrites, removed just before it writes them, as git does.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "git/filters/filter_session.hpp"

namespace morvik::git {

// libgit2 rewrites a changed file in place (opened with O_TRUNC), and ext4 flushes every file
// truncated that way to disk when it is closed: 10,000 files rewritten cost seconds of waiting.
// git removes the old file and writes a new one. Given to a checkout, this notes each regular
// file libgit2 plans to write, in its order, and removes each old one of the same kind just
// before libgit2 writes it: the first at libgit2's first progress report (after the planning and
// its refusals, so a refused checkout removes nothing), each next one when the one before it is
// reported written. The files written are the same.
class ReplacedFiles {
public:
    explicit ReplacedFiles(git_repository* repo);

    // Sets the options' progress callback and, when `options` has none, its notify callback.
    void attach(git_checkout_options& options);

    // For a notify callback of its own: call with each notification and answer what it answers
    // (non-zero, with libgit2's error set, when a required filter fails on a file to be written).
    int note(git_checkout_notify_t why, const char* path, const git_diff_file* target,
             const git_diff_file* workdir);

    // After the checkout failed part way (a full disk): the file it was writing is put back as
    // the index has it, or removed when it is new, as git removes a file it could not write, so
    // the half-written file does not count as the user's change when the checkout is tried again.
    void undo_unfinished_write(git_repository* repo);

private:
    struct Planned {
        std::string path;
        bool replaces = false;  // a regular file of the same kind stands there now
        bool removed = false;
    };
    static int notify(git_checkout_notify_t why, const char* path, const git_diff_file* baseline,
                      const git_diff_file* target, const git_diff_file* workdir, void* payload);
    static void progress(const char* path, size_t completed, size_t total, void* payload);
    void written(const char* path);
    void remove_next();

    git_repository* repo_;
    const git_checkout_options* options_ = nullptr;  // read when notified: filters may be off
    FilterSession filters_;                          // one long-running filter process for the whole checkout
    std::string workdir_;
    std::vector<Planned> planned_;
    std::size_t next_ = 0;  // the first planned write not reported done
    bool started_ = false;
};

// For a writer that cannot be given a checkout's callbacks (git_apply): the regular files it will
// rewrite in place are first replaced by copies of themselves, new files with git's modes (0666 or
// 0777 less the umask), so the write lands in a file of the work tree's own and never in a file
// another name (a hard link) shares. Error: "could not replace {path}: {cause}".
Status replace_with_copies(const std::filesystem::path& work, const std::vector<std::string>& paths);

}  // namespace morvik::git
