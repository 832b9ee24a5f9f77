// Naming the lock file that blocks a write.
#include "git/base/lock_file_error.hpp"

#include <fmt/format.h>

#include <filesystem>

namespace morvik::git {

namespace {

// The first quoted text of the message that ends in ".lock".
std::optional<std::string_view> quoted_lock_path(std::string_view message) {
    // Quotes are taken in pairs, opening then closing.
    for (std::size_t open = message.find('\''); open != std::string_view::npos;
         open = message.find('\'', open + 1)) {
        const std::size_t close = message.find('\'', open + 1);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view quoted = message.substr(open + 1, close - open - 1);
        if (quoted.ends_with(".lock")) return quoted;
        // Resumes after the closing quote, so that it is not taken for the next opening one: in
        // "'a' b '/r/x.lock'" the pair at 0 and 2 is rejected and the search goes on to the quote
        // at 6.
        open = close;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> lock_file_in_the_way(std::string_view message) {
    auto lock = quoted_lock_path(message);
    if (!lock) return std::nullopt;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present, as it would
    // still block creating the file. A status that cannot be read counts as absent.
    if (!std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::path{*lock}, ec)))
        return std::nullopt;
    return lock_file_text(*lock);
}

std::string lock_file_text(std::string_view lock) {
    return fmt::format(
        "unable to create '{}': File exists: another git program may be running in this repository; "
        "when none is, remove that file and try again",
        lock);
}

GitError take_index_write_error(git_index* index, int code) {
    // Captured first, before another libgit2 call can replace the error.
    GitError error = take_git_error(code);
    const char* path = git_index_path(index);
    if (error.code != GIT_ELOCKED || path == nullptr) return error;
    // Quoted because the parser looks only between quotes; "/r/.git/index" becomes
    // "'/r/.git/index.lock'".
    if (auto in_the_way = lock_file_in_the_way(fmt::format("'{}.lock'", path))) {
        error.message = std::move(*in_the_way);
        error.is_own_text = true;
    }
    return error;
}

}  // namespace morvik::git
