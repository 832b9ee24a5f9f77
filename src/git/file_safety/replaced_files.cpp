// Removing the files a checkout will rewrite, so that a link or hard link is replaced, not written through.
#include "git/file_safety/replaced_files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/file_descriptor.hpp"
#include "git/base/path_array.hpp"
#include "git/filters/driver_filter.hpp"

namespace morvik::git {
namespace {

bool is_regular_blob(std::uint32_t mode) {
    return mode == GIT_FILEMODE_BLOB || mode == GIT_FILEMODE_BLOB_EXECUTABLE;
}

std::string error_text(int error) {
    return std::strerror(error);
}

// Copies `from` into the new file `to`, both open; false with errno set on a failure.
bool copy_bytes(int from, int to) {
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (!write_all(to, std::string_view{buffer, static_cast<std::size_t>(got)})) return false;
    }
}

Status replace_with_copy(const std::filesystem::path& file, const std::string& shown) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    auto failed = [&](int error) {
        return fail(fmt::format("could not replace {}: {}", shown, error_text(error)));
    };
    FileDescriptor from{::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (!from.is_open()) return failed(errno);
    std::filesystem::path copy = file;
    copy.replace_filename(fmt::format(".{}.morvik-copy", file.filename().string()));
    ::unlink(copy.c_str());
    const mode_t mode = (info.st_mode & S_IXUSR) ? 0777 : 0666;
    FileDescriptor to{::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)};
    if (!to.is_open()) return failed(errno);
    if (!copy_bytes(from.get(), to.get()) || ::rename(copy.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(copy.c_str());
        return failed(error);
    }
    return {};
}

}  // namespace

Status replace_with_copies(const std::filesystem::path& work, const std::vector<std::string>& paths) {
    for (const auto& path : paths)
        if (auto done = replace_with_copy(work / path, path); !done) return done;
    return {};
}

ReplacedFiles::ReplacedFiles(git_repository* repo) : repo_(repo) {
    const char* workdir = git_repository_workdir(repo);
    if (workdir) workdir_ = workdir;
}

void ReplacedFiles::attach(git_checkout_options& options) {
    if (workdir_.empty()) return;
    options_ = &options;
    options.progress_cb = progress;
    options.progress_payload = this;
    if (options.notify_cb) return;
    options.notify_flags |= GIT_CHECKOUT_NOTIFY_UPDATED;
    options.notify_cb = notify;
    options.notify_payload = this;
}

// Every regular file libgit2 will write is noted, for the order of its writes; a file whose
// executable bit changes, a link, a folder or a submodule libgit2 removes itself first (or does
// not write as a file), so only same-kind regular files are replaced.
int ReplacedFiles::note(git_checkout_notify_t why, const char* path, const git_diff_file* target,
                        const git_diff_file* workdir) {
    if (why != GIT_CHECKOUT_NOTIFY_UPDATED || !path || !target || started_) return 0;
    if (!is_regular_blob(target->mode)) return 0;
    // A checkout that writes blobs as they are looks at no attributes.
    if (options_ && !options_->disable_filters)
        if (int rc = prepare_required_smudge(repo_, path, target); rc != 0) return rc;
    planned_.push_back({path, workdir && workdir->mode == target->mode, false});
    return 0;
}

int ReplacedFiles::notify(git_checkout_notify_t why, const char* path, const git_diff_file*,
                          const git_diff_file* target, const git_diff_file* workdir, void* payload) {
    return static_cast<ReplacedFiles*>(payload)->note(why, path, target, workdir);
}

void ReplacedFiles::progress(const char* path, size_t, size_t, void* payload) {
    static_cast<ReplacedFiles*>(payload)->written(path);
}

// libgit2 reports each removal, then each file written, in the order it noted them. A path met
// further down the plan (an order libgit2 did not keep) moves the cursor past what it skipped.
void ReplacedFiles::written(const char* path) {
    started_ = true;
    if (path) {
        for (std::size_t at = next_; at < planned_.size(); ++at)
            if (planned_[at].path == path) {
                next_ = at + 1;
                break;
            }
    }
    remove_next();
}

// unlink removes a link itself, never what it points to; a file that is already gone is
// written all the same.
void ReplacedFiles::remove_next() {
    if (next_ >= planned_.size() || workdir_.empty()) return;
    Planned& next = planned_[next_];
    if (!next.replaces || next.removed) return;
    next.removed = true;
    ::unlink((workdir_ + next.path).c_str());
}

void ReplacedFiles::undo_unfinished_write(git_repository* repo) {
    if (!started_ || next_ >= planned_.size() || workdir_.empty()) return;
    const Planned& unfinished = planned_[next_];
    ::unlink((workdir_ + unfinished.path).c_str());  // frees the room the half-written file took
    if (!unfinished.replaces) return;
    const std::vector<std::string> only{unfinished.path};
    PathArray paths{only};
    git_checkout_options options;
    git_checkout_options_init(&options, GIT_CHECKOUT_OPTIONS_VERSION);
    options.checkout_strategy = GIT_CHECKOUT_FORCE;
    limit_checkout(options, paths);
    if (git_checkout_index(repo, nullptr, &options) < 0) git_error_clear();
}

}  // namespace morvik::git
