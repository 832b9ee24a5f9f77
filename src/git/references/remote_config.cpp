// Remote names and addresses from one walk over the configuration's entries.
#include "git/references/remote_config.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

namespace {

struct Rewrite {
    std::string base;    // what a matching address starts with instead
    std::string prefix;  // the "insteadOf" value
};

struct RemoteEntries {
    std::map<std::string, std::vector<std::string>> urls;       // remote name to its "url" values, in order
    std::map<std::string, std::vector<std::string>> push_urls;  // remote name to its "pushurl" values
    std::map<std::string, std::string> prune;                   // remote name ("" for fetch.prune) to a value
    std::map<std::string, std::string> tag_options;             // remote name to its last "tagopt"
    std::map<std::string, std::vector<std::string>> fetch;      // remote name to its "fetch" values
    std::map<std::string, UpstreamSetting> branches;            // branch name to its last values
    std::vector<Rewrite> rewrites;
    std::vector<Rewrite> push_rewrites;
};

// The middle of "{prefix}{middle}{suffix}", or none. libgit2 lowers the section and the last
// part of every name, so the fixed parts compare exactly.
std::optional<std::string_view> between(std::string_view name, std::string_view prefix,
                                        std::string_view suffix) {
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return std::nullopt;
    return name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
}

void take_entry(RemoteEntries& found, const git_config_entry& entry) {
    const std::string_view name = entry.name;
    const std::string value = entry.value ? entry.value : "";
    if (auto remote = between(name, "remote.", ".url")) {
        // As git keeps them: every value of every level, the first one fetched from.
        found.urls[std::string(*remote)].push_back(value);
    } else if (auto remote = between(name, "remote.", ".pushurl")) {
        found.urls.try_emplace(std::string(*remote));
        found.push_urls[std::string(*remote)].push_back(value);
    } else if (auto remote = between(name, "remote.", ".prune")) {
        found.prune[std::string(*remote)] = entry.value ? value : "true";
    } else if (name == "fetch.prune") {
        found.prune[""] = entry.value ? value : "true";
    } else if (auto remote = between(name, "remote.", ".tagopt")) {
        found.tag_options[std::string(*remote)] = value;
    } else if (auto remote = between(name, "remote.", ".fetch")) {
        found.fetch[std::string(*remote)].push_back(value);
    } else if (auto branch = between(name, "branch.", ".remote")) {
        found.branches[std::string(*branch)].remote = value;
    } else if (auto branch = between(name, "branch.", ".merge")) {
        found.branches[std::string(*branch)].merge = value;
    } else if (auto base = between(name, "url.", ".insteadof")) {
        found.rewrites.push_back({std::string(*base), value});
    } else if (auto base = between(name, "url.", ".pushinsteadof")) {
        found.push_rewrites.push_back({std::string(*base), value});
    }
}

Result<RemoteEntries> read_remote_entries(git_repository* repo) {
    // The repository's configuration, not a snapshot: a snapshot copies every entry first.
    git_config* config_raw = nullptr;
    if (int rc = git_repository_config(&config_raw, repo); rc < 0) return fail(take_git_error(rc).text());
    Config config{config_raw};
    git_config_iterator* iterator_raw = nullptr;
    if (int rc = git_config_iterator_new(&iterator_raw, config.get()); rc < 0)
        return fail(take_git_error(rc).text());
    ConfigIterator iterator{iterator_raw};
    RemoteEntries found;
    git_config_entry* entry = nullptr;
    int rc = 0;
    while ((rc = git_config_next(&entry, iterator.get())) == 0) take_entry(found, *entry);
    if (rc != GIT_ITEROVER) return fail(take_git_error(rc).text());
    return found;
}

std::string rewritten(const std::string& url, const std::vector<Rewrite>& rewrites) {
    const Rewrite* best = nullptr;
    for (const auto& rewrite : rewrites)
        if (url.starts_with(rewrite.prefix) && (!best || rewrite.prefix.size() > best->prefix.size()))
            best = &rewrite;
    return best ? best->base + url.substr(best->prefix.size()) : url;
}

// A push rewrite wins over a fetch rewrite, as in git.
std::string push_rewritten(const std::string& url, const RemoteEntries& found) {
    std::string pushed = rewritten(url, found.push_rewrites);
    return pushed != url ? pushed : rewritten(url, found.rewrites);
}

const std::string* find_value(const std::map<std::string, std::string>& values, const std::string& key) {
    auto found = values.find(key);
    return found == values.end() ? nullptr : &found->second;
}

std::optional<bool> prune_setting(const RemoteEntries& found, const std::string& name) {
    const std::string* value = find_value(found.prune, name);
    if (!value) value = find_value(found.prune, "");
    if (!value) return std::nullopt;
    int parsed = 0;
    if (git_config_parse_bool(&parsed, value->c_str()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return parsed != 0;
}

// The folder git reads a relative local address from: the top of the work tree, or the bare
// repository's own folder.
std::string repository_folder(git_repository* repo) {
    const char* folder = git_repository_workdir(repo);
    return folder ? folder : git_repository_path(repo);
}

}  // namespace

std::string absolute_local_address(const std::string& url, const std::string& folder) {
    if (url.empty() || url.find("://") != std::string::npos || url.front() == '/' || url.front() == '~')
        return url;
    const auto colon = url.find(':');
    if (colon != std::string::npos && colon < url.find('/')) return url;
    return (std::filesystem::path(folder) / url).lexically_normal().string();
}

Result<std::optional<ConfiguredRemote>> configured_remote(git_repository* repo, const std::string& name) {
    auto found = read_remote_entries(repo);
    if (!found) return std::unexpected(found.error());
    auto url = found->urls.find(name);
    if (url == found->urls.end()) return std::optional<ConfiguredRemote>{};
    const std::string folder = repository_folder(repo);
    ConfiguredRemote remote;
    if (!url->second.empty())
        remote.fetch_url = absolute_local_address(rewritten(url->second.front(), found->rewrites), folder);
    // git pushes to every "pushurl", else to every "url".
    auto push = found->push_urls.find(name);
    if (push != found->push_urls.end())
        for (const std::string& address : push->second)
            remote.push_urls.push_back(absolute_local_address(rewritten(address, found->rewrites), folder));
    else
        for (const std::string& address : url->second)
            remote.push_urls.push_back(absolute_local_address(push_rewritten(address, *found), folder));
    if (!remote.push_urls.empty()) remote.push_url = remote.push_urls.front();
    remote.refspecs = found->fetch[name];
    remote.prune = prune_setting(*found, name);
    if (const std::string* tags = find_value(found->tag_options, name)) remote.tag_option = *tags;
    return remote;
}

Result<std::string> rewritten_fetch_url(git_repository* repo, const std::string& url) {
    auto found = read_remote_entries(repo);
    if (!found) return std::unexpected(found.error());
    return rewritten(url, found->rewrites);
}

Result<std::vector<std::string>> remote_names(git_repository* repo) {
    auto found = read_remote_entries(repo);
    if (!found) return std::unexpected(found.error());
    std::vector<std::string> names;
    for (const auto& [name, url] : found->urls) names.push_back(name);
    return names;
}

Result<UpstreamConfig> upstream_config(git_repository* repo) {
    auto found = read_remote_entries(repo);
    if (!found) return std::unexpected(found.error());
    UpstreamConfig out;
    for (const auto& [name, url] : found->urls) out.fetch[name] = found->fetch[name];
    out.branches = std::move(found->branches);
    return out;
}

Result<std::vector<std::string>> remote_fetch_urls(git_repository* repo) {
    auto found = read_remote_entries(repo);
    if (!found) return std::unexpected(found.error());
    std::vector<std::string> urls;
    for (const auto& [name, values] : found->urls)
        if (!values.empty()) urls.push_back(rewritten(values.front(), found->rewrites));
    return urls;
}

}  // namespace morvik::git
