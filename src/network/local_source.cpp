#include "network/local_source.hpp"

#include <git2.h>

#include <system_error>

#include "git/handles.hpp"
#include "git/libgit2_init.hpp"

namespace morvik::network {

namespace fs = std::filesystem;

std::optional<fs::path> local_source_folder(const std::string& url) {
    std::string path = url;
    if (url.starts_with("file://")) {
        path = url.substr(7);
        if (!path.starts_with("/") || path.find('%') != std::string::npos) return std::nullopt;
    } else if (url.find("://") != std::string::npos) {
        return std::nullopt;
    }
    std::error_code error;
    if (path.empty() || !fs::is_directory(path, error)) return std::nullopt;
    return fs::path{path};
}

bool is_shallow_local_source(const std::string& url) {
    auto folder = local_source_folder(url);
    if (!folder) return false;
    git::ensure_libgit2_initialised();
    git_repository* raw = nullptr;
    if (git_repository_open_ext(&raw, folder->c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) < 0) {
        git_error_clear();  // not a repository: the clone says what is wrong with it
        return false;
    }
    git::Repository source{raw};
    return git_repository_is_shallow(source.get()) == 1;
}

}  // namespace morvik::network
