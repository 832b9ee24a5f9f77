// A libgit2 failure captured right after the call, and its text for the user.
#include "git/base/git_error.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "git/base/lock_file_error.hpp"

namespace morvik::git {
namespace {

struct Name {
    int value;
    std::string_view name;
};

// Every value of git_error_t in libgit2 1.5.1.
constexpr Name class_names[] = {
    {GIT_ERROR_NONE, "None"},
    {GIT_ERROR_NOMEMORY, "NoMemory"},
    {GIT_ERROR_OS, "Os"},
    {GIT_ERROR_INVALID, "Invalid"},
    {GIT_ERROR_REFERENCE, "Reference"},
    {GIT_ERROR_ZLIB, "Zlib"},
    {GIT_ERROR_REPOSITORY, "Repository"},
    {GIT_ERROR_CONFIG, "Config"},
    {GIT_ERROR_REGEX, "Regex"},
    {GIT_ERROR_ODB, "Odb"},
    {GIT_ERROR_INDEX, "Index"},
    {GIT_ERROR_OBJECT, "Object"},
    {GIT_ERROR_NET, "Net"},
    {GIT_ERROR_TAG, "Tag"},
    {GIT_ERROR_TREE, "Tree"},
    {GIT_ERROR_INDEXER, "Indexer"},
    {GIT_ERROR_SSL, "Ssl"},
    {GIT_ERROR_SUBMODULE, "Submodule"},
    {GIT_ERROR_THREAD, "Thread"},
    {GIT_ERROR_STASH, "Stash"},
    {GIT_ERROR_CHECKOUT, "Checkout"},
    {GIT_ERROR_FETCHHEAD, "FetchHead"},
    {GIT_ERROR_MERGE, "Merge"},
    {GIT_ERROR_SSH, "Ssh"},
    {GIT_ERROR_FILTER, "Filter"},
    {GIT_ERROR_REVERT, "Revert"},
    {GIT_ERROR_CALLBACK, "Callback"},
    {GIT_ERROR_CHERRYPICK, "CherryPick"},
    {GIT_ERROR_DESCRIBE, "Describe"},
    {GIT_ERROR_REBASE, "Rebase"},
    {GIT_ERROR_FILESYSTEM, "Filesystem"},
    {GIT_ERROR_PATCH, "Patch"},
    {GIT_ERROR_WORKTREE, "Worktree"},
    {GIT_ERROR_SHA, "Sha"},
    {GIT_ERROR_HTTP, "Http"},
    {GIT_ERROR_INTERNAL, "Internal"},
};

// Every value of git_error_code in libgit2 1.5.1.
constexpr Name code_names[] = {
    {GIT_OK, "Ok"},
    {GIT_ERROR, "Error"},
    {GIT_ENOTFOUND, "NotFound"},
    {GIT_EEXISTS, "Exists"},
    {GIT_EAMBIGUOUS, "Ambiguous"},
    {GIT_EBUFS, "Bufs"},
    {GIT_EUSER, "User"},
    {GIT_EBAREREPO, "BareRepo"},
    {GIT_EUNBORNBRANCH, "UnbornBranch"},
    {GIT_EUNMERGED, "Unmerged"},
    {GIT_ENONFASTFORWARD, "NonFastForward"},
    {GIT_EINVALIDSPEC, "InvalidSpec"},
    {GIT_ECONFLICT, "Conflict"},
    {GIT_ELOCKED, "Locked"},
    {GIT_EMODIFIED, "Modified"},
    {GIT_EAUTH, "Auth"},
    {GIT_ECERTIFICATE, "Certificate"},
    {GIT_EAPPLIED, "Applied"},
    {GIT_EPEEL, "Peel"},
    {GIT_EEOF, "Eof"},
    {GIT_EINVALID, "Invalid"},
    {GIT_EUNCOMMITTED, "Uncommitted"},
    {GIT_EDIRECTORY, "Directory"},
    {GIT_EMERGECONFLICT, "MergeConflict"},
    {GIT_PASSTHROUGH, "Passthrough"},
    {GIT_ITEROVER, "IterOver"},
    {GIT_RETRY, "Retry"},
    {GIT_EMISMATCH, "Mismatch"},
    {GIT_EINDEXDIRTY, "IndexDirty"},
    {GIT_EAPPLYFAIL, "ApplyFail"},
    {GIT_EOWNER, "Owner"},
};

template <size_t N>
std::string_view name_of(const Name (&table)[N], int value) {
    for (const auto& entry : table)
        if (entry.value == value) return entry.name;
    return "Unknown";  // a value from a newer libgit2
}

// Failures of the disk itself, which no earlier call of the thread is likely to have left behind.
bool is_storage_failure(int os_error) {
    return os_error == ENOSPC || os_error == EDQUOT || os_error == EIO || os_error == EROFS ||
           os_error == EFBIG;
}

}  // namespace

std::string GitError::text() const {
    if (is_own_text) return message;
    std::string text = message;
    if (klass != GIT_ERROR_NONE) text += fmt::format("; class={} ({})", name_of(class_names, klass), klass);
    if (code != GIT_ERROR) text += fmt::format("; code={} ({})", name_of(code_names, code), code);
    return text;
}

GitError take_git_error(int code) {
    const int os_error = errno;  // before anything here can change it
    GitError error;
    error.code = code;
    // libgit2 1.5.1 answers NULL when the failing call left no error behind.
    if (const git_error* last = git_error_last()) {
        error.klass = last->klass;
        error.message = last->message ? last->message : "";
        if (auto in_the_way = lock_file_in_the_way(error.message)) {
            error.message = std::move(*in_the_way);
            error.is_own_text = true;
        }
        // Only the program's filter drivers fail with this class, in their own words.
        if (error.klass == GIT_ERROR_FILTER) error.is_own_text = true;
    } else if (is_storage_failure(os_error)) {
        // libgit2 1.5.1 drops its error on some failed writes (a full disk under the index):
        // the system's own report is what failed.
        error.klass = GIT_ERROR_OS;
        error.message = std::strerror(os_error);
    } else {
        error.message = "unknown libgit2 error";
    }
    git_error_clear();
    return error;
}

}  // namespace morvik::git
