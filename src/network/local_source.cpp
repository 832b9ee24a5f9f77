// Reading a local address and opening the repository it names.
#include "network/local_source.hpp"

#include <array>
#include <system_error>

#include "core/url_parts.hpp"
#include "git/opening/libgit2_init.hpp"

namespace morvik::network {

namespace fs = std::filesystem;

std::optional<fs::path> local_address_path(const std::string& url) {
    if (url.empty()) return std::nullopt;
    if (url.starts_with("file://")) {
        // git decodes the whole address before it looks for the path.
        const std::string rest = percent_decode(std::string_view{url}.substr(7));
        const auto slash = rest.find('/');
        if (slash == std::string::npos) return std::nullopt;
        return fs::path{rest.substr(slash)};
    }
    if (url.find("://") != std::string::npos) return std::nullopt;
    const auto colon = url.find(':');
    if (colon != std::string::npos && colon < url.find('/')) return std::nullopt;  // host:path is SSH
    return fs::path{url};
}

std::optional<LocalRepository> open_local_repository(const std::string& url) {
    auto path = local_address_path(url);
    if (!path) return std::nullopt;
    git::ensure_libgit2_initialised();
    const std::string base = path->string();
    constexpr std::array suffixes{"/.git", "", ".git/.git", ".git"};
    for (const char* suffix : suffixes) {
        const fs::path candidate = base + suffix;
        std::error_code error;
        if (!fs::exists(candidate, error)) continue;
        git_repository* raw = nullptr;
        if (git_repository_open_ext(&raw, candidate.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) < 0) {
            git_error_clear();
            continue;
        }
        // A work tree is reached by its own folder, as written.
        return LocalRepository{std::string_view{suffix} == "/.git" ? *path : candidate, git::Repository{raw}};
    }
    return std::nullopt;
}

std::string reached_address(const std::string& url) {
    auto found = open_local_repository(url);
    return found ? found->folder.string() : url;
}

bool is_shallow_repository(git_repository* repo) {
    std::error_code error;
    const auto size = fs::file_size(fs::path{git_repository_commondir(repo)} / "shallow", error);
    return !error && size > 0;
}

bool is_shallow_local_source(const std::string& url) {
    auto found = open_local_repository(url);
    return found && is_shallow_repository(found->repo.get());
}

}  // namespace morvik::network
