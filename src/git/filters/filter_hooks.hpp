// What the program's libgit2 filters share: their registration, the guard that turns a fault
// into libgit2's error, and whether a filter runs for a diff reading a work file.
#pragma once

#include <git2.h>
#include <git2/sys/filter.h>

#include <exception>

namespace morvik::git {

// Registers a filter once, right after libgit2's initialisation; `filter` must live on.
inline void register_filter(git_filter& filter, const char* name, const char* attributes,
                            git_filter_check_fn check, git_filter_stream_fn stream,
                            git_filter_cleanup_fn cleanup, int priority) {
    git_filter_init(&filter, GIT_FILTER_VERSION);
    filter.attributes = attributes;
    filter.check = check;
    filter.stream = stream;
    filter.cleanup = cleanup;
    if (git_filter_register(name, &filter, priority) < 0) git_error_clear();
}

// libgit2 calls in from C: a fault (memory running out) becomes its error there, never an
// exception through its frames.
template <class Body>
int guarded(Body body) {
    try {
        return body();
    } catch (const std::exception& fault) {
        git_error_set_str(GIT_ERROR_FILTER, fault.what());
        return -1;
    }
}

// libgit2 marks the reads of a diff, and only those, as allowed to be unsafe. Like git hashing a
// file for its status, such a read takes what a filter cannot convert as it is, where staging
// the file fails.
inline bool is_read_by_a_diff(const git_filter_source* source) {
    return git_filter_source_mode(source) == GIT_FILTER_TO_ODB &&
           (git_filter_source_flags(source) & GIT_FILTER_ALLOW_UNSAFE);
}

}  // namespace morvik::git
