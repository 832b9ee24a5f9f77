// The comparison key of a remote URL, and the URL read from a repository's configuration.
#include "fleet/remote_url_key.hpp"

#include <git2.h>

#include "core/unicode_text.hpp"
#include "git/base/handles.hpp"
#include "git/opening/open_repo.hpp"

namespace morvik::fleet {

std::string normalize_remote_url(std::string_view url) {
    std::string text = trim(url);
    while (!text.empty() && text.back() == '/') text.pop_back();
    if (text.size() >= 4 && text.ends_with(".git")) text.resize(text.size() - 4);
    if (const auto scheme = text.find("://"); scheme != std::string::npos) {
        text = text.substr(scheme + 3);
    } else if (const auto colon = text.find(':');
               colon != std::string::npos && text.substr(0, colon).find('/') == std::string::npos) {
        text[colon] = '/';
    }
    if (const auto at = text.find('@');
        at != std::string::npos && text.substr(0, at).find('/') == std::string::npos)
        text = text.substr(at + 1);
    const auto slash = text.find('/');
    if (slash == std::string::npos) return unicode_lower(text);
    return unicode_lower(text.substr(0, slash)) + text.substr(slash);
}

std::string without_password(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::string(url);
    const auto start = scheme + 3;
    const auto end = url.find('/', start);
    const auto authority = url.substr(start, end == std::string_view::npos ? url.npos : end - start);
    const auto at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    const auto colon = authority.substr(0, at).find(':');
    if (colon == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, start + colon)) + std::string(url.substr(start + at));
}

// The configured address, read as a plain configuration value: libgit2 1.5.1's remote lookup
// matches keys with regular expressions whose match data it never frees.
std::optional<std::string> origin_url(const std::string& path) {
    auto repo = git::open_repo_at(path);
    if (!repo) return std::nullopt;
    git_config* raw = nullptr;
    if (git_repository_config_snapshot(&raw, repo->get()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::Config config{raw};
    git_config_entry* found = nullptr;
    if (git_config_get_entry(&found, config.get(), "remote.origin.url") < 0 || !found) {
        git_error_clear();
        return std::nullopt;
    }
    git::ConfigEntry entry{found};
    if (!entry->value || !is_valid_utf8(entry->value)) return std::nullopt;
    return without_password(entry->value);
}

std::string repo_place(const library::Library& library, const library::RepoEntry& entry,
                       std::string_view missing_profile) {
    const auto* profile = library::find_profile(library, entry.profile_id);
    std::string place = profile ? profile->name : std::string(missing_profile);
    if (entry.project_id)
        if (const auto* project = library::find_project(library, *entry.project_id))
            place += " \u203a " + project->name;
    return place;
}

std::optional<RepoLabels> library_repo_labels(const library::Library& library, const std::string& path) {
    for (const auto& entry : library.repos)
        if (entry.path == path) return RepoLabels{entry.id, entry.name, repo_place(library, entry, "")};
    return std::nullopt;
}

}  // namespace morvik::fleet
