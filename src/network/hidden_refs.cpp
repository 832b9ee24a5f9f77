// git's hideRefs rules over a source's references, and a clone's leftovers of them.
#include "network/hidden_refs.hpp"

#include "git/base/handles.hpp"
#include "network/local_source.hpp"

namespace morvik::network {

// Reads a repository's hide rules from its configuration, decides for a reference name whether
// they hide it, and removes from a finished clone what such rules should have kept out. The
// constructor collects the rules in configuration order, and the lookup depends on that order
// because it reads them from the end. A configuration that can't be read leaves the rules empty,
// so nothing is hidden.
HiddenRefs::HiddenRefs(git_repository* repo, HiddenFrom side) {
    const std::string_view own = side == HiddenFrom::Fetches ? "uploadpack.hiderefs" : "receive.hiderefs";
    git_config* raw = nullptr;
    if (git_repository_config_snapshot(&raw, repo) < 0) {
        git_error_clear();
        return;
    }
    git::Config config{raw};
    // Every entry in order, not a pattern: libgit2 1.5.1's pattern iterator leaks its match data.
    git_config_iterator* iterator_raw = nullptr;
    if (git_config_iterator_new(&iterator_raw, config.get()) < 0) {
        git_error_clear();
        return;
    }
    git::ConfigIterator iterator{iterator_raw};
    git_config_entry* entry = nullptr;
    while (git_config_next(&entry, iterator.get()) == 0) {
        const std::string_view name = entry->name;  // section and key in lower case
        // A key written without "=" has a null value, which could not be stored as a string.
        if (entry->value && (name == "transfer.hiderefs" || name == own)) rules_.emplace_back(entry->value);
    }
    git_error_clear();
}

bool HiddenRefs::hides(const std::string& refname) const {
    // With the rules "refs/heads" and then "!refs/heads/main", refs/heads/main meets the later
    // rule first and is shown. For refs/heads/mainline that rule fails, as the next character is
    // "l" and not "/", so "refs/heads" decides and hides it.
    for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
        std::string_view rule = *it;
        const bool shows = rule.starts_with('!');
        if (shows) rule.remove_prefix(1);
        if (rule.starts_with('^')) rule.remove_prefix(1);
        while (rule.ends_with('/')) rule.remove_suffix(1);
        if (rule.empty() || !refname.starts_with(rule)) continue;
        if (refname.size() == rule.size() || refname[rule.size()] == '/') return !shows;
    }
    return false;
}

void drop_hidden_refs(git_repository* clone, const std::string& url) {
    auto found = open_local_repository(url);
    if (!found) return;
    const HiddenRefs hidden{found->repo.get(), HiddenFrom::Fetches};
    if (hidden.empty()) return;
    git::StrArray names;
    if (git_reference_list(&names.raw, found->repo.get()) < 0) {
        git_error_clear();
        return;
    }
    for (std::size_t i = 0; i < names.raw.count; ++i) {
        const std::string name = names.raw.strings[i];
        if (!hidden.hides(name)) continue;
        std::string arrived;
        if (name.starts_with("refs/heads/"))
            arrived = "refs/remotes/origin/" + name.substr(11);
        else if (name.starts_with("refs/tags/"))
            arrived = name;
        else
            continue;
        // A hidden name that never arrived is no failure: the lookup finds nothing, and the error
        // it leaves is cleared before the next name.
        git_reference* raw = nullptr;
        if (git_reference_lookup(&raw, clone, arrived.c_str()) == 0)
            git_reference_delete(git::Reference{raw}.get());
        git_error_clear();
    }
}

}  // namespace morvik::network
