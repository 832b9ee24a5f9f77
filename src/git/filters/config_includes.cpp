// Following configuration includes as git does.
#include "git/filters/config_includes.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

#include "git/base/handles.hpp"
#include "git/filters/wildmatch.hpp"

namespace morvik::git {
namespace {

namespace fs = std::filesystem;

// git stops at this depth too.
constexpr int deepest_include = 10;

// Adds to a libgit2 configuration the files that a configuration file names in its include and
// includeIf sections. include_context first gathers what the conditions are tested against: the
// git folder, the branch and the remote URLs. add_included_files then reads the names from one
// file, and add_at_depth adds each named file followed by the files that one names, depth first.
// The whole descent shares one level counter, so each file gets a level of its own. A file libgit2
// cannot load is skipped without an error.
std::optional<std::string> home_of(const std::string& user) {
    if (user.empty()) {
        const char* home = std::getenv("HOME");
        if (home) return std::string(home);
    }
    const passwd* entry = user.empty() ? ::getpwuid(::getuid()) : ::getpwnam(user.c_str());
    if (!entry || !entry->pw_dir) return std::nullopt;
    return std::string(entry->pw_dir);
}

// "~/" and "~user/" as git expands them; none when the home cannot be found.
std::optional<std::string> interpolated(const std::string& path) {
    if (path.empty() || path[0] != '~') return path;
    const auto slash = path.find('/');
    // The user is what stands between the tilde and the slash: "~ann/x" asks for ann, "~/x" and
    // "~" for the empty name, which means the current user.
    auto home = home_of(path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1));
    if (!home) return std::nullopt;
    return *home + (slash == std::string::npos ? "" : path.substr(slash));
}

std::string real_path(const fs::path& path) {
    std::error_code error;
    // A path that cannot be resolved, such as one that does not exist, is used as written.
    auto real = fs::canonical(path, error);
    return error ? path.string() : real.string();
}

bool same_letters(std::string_view a, std::string_view b, WildCase letters) {
    if (a.size() != b.size()) return false;
    for (std::size_t at = 0; at < a.size(); ++at) {
        const auto x = static_cast<unsigned char>(a[at]), y = static_cast<unsigned char>(b[at]);
        if (letters == WildCase::Folded ? std::tolower(x) != std::tolower(y) : x != y) return false;
    }
    return true;
}

bool matches_gitdir(const std::string& condition, const fs::path& file, const IncludeContext& context,
                    WildCase letters) {
    auto expanded = interpolated(condition);
    if (!expanded || expanded->empty()) return false;
    std::string pattern = *expanded;
    std::size_t prefix = 0;
    if (pattern.size() >= 2 && pattern[0] == '.' && pattern[1] == '/') {
        // For a file in /home/u, "./work/" becomes /home/u/work/ and the prefix is 8, the length
        // of "/home/u/". The real folder is used, so a configuration file reached through a link
        // counts from where it really lies.
        const std::string folder = fs::path(real_path(file)).parent_path().string();
        pattern = folder + pattern.substr(1);
        prefix = folder.size() + 1;
    } else if (pattern[0] != '/') {
        pattern = "**/" + pattern;
    }
    if (pattern.back() == '/') pattern += "**";
    // As the real path, then (for a home reached through a link) as the path is written.
    for (const std::string& text :
         {real_path(context.git_dir), fs::absolute(context.git_dir).lexically_normal().string()}) {
        // The folder of a "./" pattern is compared as it is, so that its wildcards stay literal.
        if (text.size() < prefix || !same_letters(std::string_view(pattern).substr(0, prefix),
                                                  std::string_view(text).substr(0, prefix), letters))
            continue;
        if (wildmatch(std::string_view(pattern).substr(prefix), std::string_view(text).substr(prefix),
                      letters))
            return true;
    }
    return false;
}

bool matches_branch(std::string pattern, const IncludeContext& context) {
    // Without a branch, as with a detached HEAD, no onbranch condition holds.
    if (!context.branch || pattern.empty()) return false;
    if (pattern.back() == '/') pattern += "**";
    return wildmatch(pattern, *context.branch);
}

bool matches_remote_url(const std::string& pattern, const IncludeContext& context) {
    for (const auto& url : context.remote_urls)
        if (wildmatch(pattern, url)) return true;
    return false;
}

// An includeIf condition; one git does not know includes nothing, as in git.
bool holds(const std::string& condition, const fs::path& file, const IncludeContext& context) {
    const auto rest = [&](std::string_view prefix) { return condition.substr(prefix.size()); };
    if (condition.starts_with("gitdir:"))
        return matches_gitdir(rest("gitdir:"), file, context, WildCase::Sensitive);
    if (condition.starts_with("gitdir/i:"))
        return matches_gitdir(rest("gitdir/i:"), file, context, WildCase::Folded);
    if (condition.starts_with("onbranch:")) return matches_branch(rest("onbranch:"), context);
    if (condition.starts_with("hasconfig:remote.*.url:"))
        return matches_remote_url(rest("hasconfig:remote.*.url:"), context);
    return false;
}

// The file an include names, from the folder of the file naming it.
std::optional<fs::path> included_file(const std::string& value, const fs::path& file) {
    auto expanded = interpolated(value);
    if (!expanded || expanded->empty()) return std::nullopt;
    fs::path path(*expanded);
    return path.is_absolute() ? path : file.parent_path() / path;
}

// The files named by the file's own include sections (not by those of the files it includes).
std::vector<fs::path> files_named_by(const fs::path& file, const IncludeContext& context) {
    std::vector<fs::path> named;
    git_config* raw = nullptr;
    if (git_config_new(&raw) < 0) {
        git_error_clear();
        return named;
    }
    Config alone{raw};
    // The file is loaded into a configuration of its own, so the level given here cannot clash
    // with those of the configuration being built.
    if (git_config_add_file_ondisk(alone.get(), file.c_str(), GIT_CONFIG_LEVEL_LOCAL, context.repo, 0) < 0) {
        git_error_clear();
        return named;
    }
    // A plain walk: libgit2 1.5.1's glob iterator leaks its match data for every entry it skips.
    git_config_iterator* iterator = nullptr;
    if (git_config_iterator_new(&iterator, alone.get()) < 0) {
        git_error_clear();
        return named;
    }
    git_config_entry* entry = nullptr;
    while (git_config_next(&entry, iterator) == 0) {
        // libgit2 follows some includes itself and marks their entries with a depth above 0. Those
        // must be passed over: their relative paths start from another folder, and add_at_depth
        // reads that file in its turn.
        if (entry->include_depth != 0 || !entry->value) continue;
        const std::string name = entry->name;
        // "includeif.path" passes both the start and the end test because they share its dot. The
        // length test refuses it, as the condition's length, 14 - 10 - 5, would wrap below zero.
        if (name != "include.path" && !(name.starts_with("includeif.") && name.ends_with(".path") &&
                                        name.size() > std::string("includeif..path").size()))
            continue;
        if (name != "include.path") {
            const std::string condition =
                name.substr(std::string("includeif.").size(),
                            name.size() - std::string("includeif.").size() - std::string(".path").size());
            if (!holds(condition, file, context)) continue;
        }
        if (auto path = included_file(entry->value, file)) named.push_back(*path);
    }
    // The walk ends with an error code even when it simply runs out of entries, so the error is
    // cleared here.
    git_error_clear();
    git_config_iterator_free(iterator);
    return named;
}

void add_at_depth(git_config* config, int& level, const fs::path& file, const IncludeContext& context,
                  int depth) {
    // Files that include each other in a circle end here: the first named file has depth 1, so at
    // most ten are nested.
    if (depth > deepest_include || !fs::is_regular_file(file)) return;
    // The level goes up even when the file cannot be added, so no level is tried twice; without
    // force, libgit2 refuses a level already in use.
    if (git_config_add_file_ondisk(config, file.c_str(), static_cast<git_config_level_t>(level++),
                                   context.repo, 0) < 0) {
        git_error_clear();
        return;
    }
    // Done after the file itself is added, so the files it names get higher levels, which libgit2
    // prefers in a lookup.
    for (const auto& named : files_named_by(file, context))
        add_at_depth(config, level, named, context, depth + 1);
}

std::optional<std::string> head_branch(const std::string& git_dir) {
    std::ifstream in(fs::path(git_dir) / "HEAD");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    const std::string prefix = "ref: refs/heads/";
    // A detached HEAD holds a commit id instead of this prefix and gives no branch. "ref:
    // refs/heads/fix/a" gives "fix/a".
    if (!line.starts_with(prefix)) return std::nullopt;
    return line.substr(prefix.size());
}

void add_remote_urls(git_config* config, std::vector<std::string>& urls) {
    git_config_iterator* iterator = nullptr;
    if (!config || git_config_iterator_new(&iterator, config) < 0) {
        git_error_clear();
        return;
    }
    git_config_entry* entry = nullptr;
    while (git_config_next(&entry, iterator) == 0) {
        const std::string_view name = entry->name;
        // "remote." and ".url" make 11 characters, so a longer name is sure to hold a remote's
        // name between them.
        if (entry->value && name.starts_with("remote.") && name.ends_with(".url") && name.size() > 11)
            urls.emplace_back(entry->value);
    }
    git_error_clear();
    git_config_iterator_free(iterator);
}

}  // namespace

IncludeContext include_context(git_repository* repo, const std::vector<git_config*>& configs,
                               std::vector<std::string> extra_urls) {
    // libgit2 ends this path with a slash. The loop below takes it off, so that a condition ending
    // in ".git" can match, but leaves a lone "/" as it is.
    IncludeContext context{
        .repo = repo, .git_dir = git_repository_path(repo), .branch = {}, .remote_urls = {}};
    while (context.git_dir.size() > 1 && context.git_dir.back() == '/') context.git_dir.pop_back();
    context.branch = head_branch(context.git_dir);
    for (git_config* config : configs) add_remote_urls(config, context.remote_urls);
    for (auto& url : extra_urls) context.remote_urls.push_back(std::move(url));
    return context;
}

// The file itself is not added, only those it names. On return the caller's level is the next
// unused one.
void add_included_files(git_config* config, int& level, const fs::path& file, const IncludeContext& context) {
    for (const auto& named : files_named_by(file, context)) add_at_depth(config, level, named, context, 1);
}

}  // namespace morvik::git
