// Remote names and addresses from one walk over the configuration's entries.
#include "git/remote_config.hpp"

#include <map>
#include <optional>
#include <string_view>

#include "git/git_error.hpp"
#include "git/handles.hpp"

namespace morvik::git {

namespace {

struct Rewrite {
    std::string base;    // what a matching address starts with instead
    std::string prefix;  // the "insteadOf" value
};

struct RemoteEntries {
    std::map<std::string, std::optional<std::string>> urls;  // remote name to its last "url"
    std::map<std::string, std::vector<std::string>> fetch;   // remote name to its "fetch" values
    std::map<std::string, UpstreamSetting> branches;         // branch name to its last values
    std::vector<Rewrite> rewrites;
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
        found.urls[std::string(*remote)] = value;  // a later level wins
    } else if (auto remote = between(name, "remote.", ".pushurl")) {
        found.urls.try_emplace(std::string(*remote));
    } else if (auto remote = between(name, "remote.", ".fetch")) {
        found.fetch[std::string(*remote)].push_back(value);
    } else if (auto branch = between(name, "branch.", ".remote")) {
        found.branches[std::string(*branch)].remote = value;
    } else if (auto branch = between(name, "branch.", ".merge")) {
        found.branches[std::string(*branch)].merge = value;
    } else if (auto base = between(name, "url.", ".insteadof")) {
        found.rewrites.push_back({std::string(*base), value});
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

}  // namespace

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
    for (const auto& [name, url] : found->urls)
        if (url) urls.push_back(rewritten(*url, found->rewrites));
    return urls;
}

}  // namespace morvik::git
