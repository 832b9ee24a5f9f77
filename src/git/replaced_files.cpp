#include "git/replaced_files.hpp"

#include <unistd.h>

namespace morvik::git {
namespace {

bool is_regular_blob(std::uint32_t mode) {
    return mode == GIT_FILEMODE_BLOB || mode == GIT_FILEMODE_BLOB_EXECUTABLE;
}

}  // namespace

ReplacedFiles::ReplacedFiles(git_repository* repo) {
    const char* workdir = git_repository_workdir(repo);
    if (workdir) workdir_ = workdir;
}

void ReplacedFiles::attach(git_checkout_options& options) {
    if (workdir_.empty()) return;
    options.progress_cb = progress;
    options.progress_payload = this;
    if (options.notify_cb) return;
    options.notify_flags |= GIT_CHECKOUT_NOTIFY_UPDATED;
    options.notify_cb = notify;
    options.notify_payload = this;
}

// A file whose executable bit changes, a link, a folder or a submodule libgit2 removes itself
// first (or does not write as a file): only same-kind regular files are taken.
void ReplacedFiles::note(git_checkout_notify_t why, const char* path, const git_diff_file* target,
                         const git_diff_file* workdir) {
    if (why != GIT_CHECKOUT_NOTIFY_UPDATED || !path || !target || !workdir || removed_) return;
    if (!is_regular_blob(target->mode) || workdir->mode != target->mode) return;
    paths_.push_back(workdir_ + path);
}

int ReplacedFiles::notify(git_checkout_notify_t why, const char* path, const git_diff_file*,
                          const git_diff_file* target, const git_diff_file* workdir, void* payload) {
    static_cast<ReplacedFiles*>(payload)->note(why, path, target, workdir);
    return 0;
}

void ReplacedFiles::progress(const char*, size_t, size_t, void* payload) {
    static_cast<ReplacedFiles*>(payload)->remove_all();
}

// unlink removes a link itself, never what it points to; a file that is already gone is
// written all the same.
void ReplacedFiles::remove_all() {
    if (removed_) return;
    removed_ = true;
    for (const auto& path : paths_) ::unlink(path.c_str());
    paths_.clear();
}

}  // namespace morvik::git
