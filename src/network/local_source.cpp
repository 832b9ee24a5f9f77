// Reading a local address and opening the repository it names.
#include "network/local_source.hpp"

#include <pwd.h>

#include <array>
#include <system_error>
#include <vector>

#include "core/url_parts.hpp"
#include "git/opening/libgit2_init.hpp"
#include "gitconfig/program_home.hpp"

namespace morvik::network {

namespace fs = std::filesystem;

std::optional<fs::path> local_address_path(const std::string& url) {
    if (url.empty()) return std::nullopt;
    if (url.starts_with("file://")) {
        // git decodes the whole address before it looks for the path.
        const std::string rest = percent_decode(std::string_view{url}.substr(7));
        // The search runs on decoded text, so whatever precedes the first slash is dropped as the
        // host: "localhost/x" gives "/x", and so does "host%2Fx".
        const auto slash = rest.find('/');
        if (slash == std::string::npos) return std::nullopt;
        return fs::path{rest.substr(slash)};
    }
    if (url.find("://") != std::string::npos) return std::nullopt;
    const auto colon = url.find(':');
    // With no slash, find gives npos, the largest value, so "host:path" is refused; "./a:b" stays
    // a path, its colon at 3 coming after the slash at 1.
    if (colon != std::string::npos && colon < url.find('/')) return std::nullopt;  // host:path is SSH
    return fs::path{url};
}

// open_local_repository takes "~" literally, so an address has to pass through here before it is
// opened.
std::string with_home_expanded(const std::string& url) {
    if (!url.starts_with('~')) return url;
    const auto slash = url.find('/');
    if (url.find(':') < slash) return url;  // host:path is SSH
    // For "~bob/x" the slash is at 4: three characters from 1 give "bob", and the rest keeps its
    // slash, "/x".
    const std::string user = url.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string rest = slash == std::string::npos ? std::string{} : url.substr(slash);
    std::optional<fs::path> home;
    if (user.empty()) {
        home = gitconfig::real_home();
    } else {
        // The strings in entry point into this buffer, so the home is copied into a path before
        // the buffer goes.
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        // An unknown user also returns 0, with found left null.
        if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir)
            home = fs::path{found->pw_dir};
    }
    if (!home) return url;
    return home->string() + rest;
}

std::optional<LocalRepository> open_local_repository(const std::string& url) {
    auto path = local_address_path(url);
    if (!path) return std::nullopt;
    git::ensure_libgit2_initialised();
    const std::string base = path->string();
    // Order decides which repository wins: for "/srv/app", "/srv/app/.git" comes first and
    // "/srv/app.git" last.
    constexpr std::array suffixes{"/.git", "", ".git/.git", ".git"};
    for (const char* suffix : suffixes) {
        const fs::path candidate = base + suffix;
        std::error_code error;
        if (!fs::exists(candidate, error)) continue;
        git_repository* raw = nullptr;
        // Without NO_SEARCH libgit2 would climb to parent folders, and a plain folder inside a
        // work tree would open the enclosing repository.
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
    // A missing file sets the error and an empty one has size 0; both count as full history.
    const auto size = fs::file_size(fs::path{git_repository_commondir(repo)} / "shallow", error);
    return !error && size > 0;
}

bool is_shallow_local_source(const std::string& url) {
    auto found = open_local_repository(url);
    return found && is_shallow_repository(found->repo.get());
}

}  // namespace morvik::network
