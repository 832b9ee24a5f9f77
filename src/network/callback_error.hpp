// How a remote callback hands its own failure to libgit2: the text alone, without a class, so
// that the operation's error reads as that text.
#pragma once

#include <git2.h>

#include <string>

namespace morvik::network {

// Sets libgit2's error of this thread to the text; answers the generic error code to return.
inline int callback_error(const std::string& text) {
    git_error_set_str(GIT_ERROR_NONE, text.c_str());
    return GIT_ERROR;
}

}  // namespace morvik::network
