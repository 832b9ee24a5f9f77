// A libgit2 failure captured right after the call, and its text for the user.
#pragma once

#include <git2.h>

#include <string>

namespace morvik::git {

struct GitError {
    int code = GIT_ERROR;        // what the call returned
    int klass = GIT_ERROR_NONE;  // libgit2's class, or none
    std::string message;         // libgit2's message
    // The message is the program's own words (the lock file in the way named, a filter driver's
    // failure with its path): the library's class and code would only stand in the user's way.
    bool is_own_text = false;
    // message, then "; class={name} ({n})" when there is a class, then "; code={name} ({n})"
    // when the code is not the generic GIT_ERROR; the message alone when it is the program's own.
    std::string text() const;
};

// Reads, then clears, libgit2's last error of this thread; call it before any other libgit2 call.
GitError take_git_error(int code);

}  // namespace morvik::git
