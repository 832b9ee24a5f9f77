// Upstreams from the configuration and the remotes' fetch refspecs, parsed once.
#include "git/references/configured_upstreams.hpp"

#include <string_view>

#include "core/unicode_text.hpp"
#include "git/references/reference_iteration.hpp"

namespace morvik::git {

// Works out the upstreams of local branches from one read of the configuration and the
// remote-tracking references. The read keeps the branch settings, the parsed refspecs by remote
// and the direct targets by full name. A query then goes from the branch's name to its setting,
// through its remote's refspecs, to the upstream's full name, and from there to a target or a
// reference. Settings, refspecs and targets stay as they were at the read, so a later change to
// them needs a new object.
std::string_view reference_shorthand(std::string_view full) {
    for (std::string_view prefix : {"refs/heads/", "refs/tags/", "refs/remotes/", "refs/"})
        if (full.starts_with(prefix)) return full.substr(prefix.size());
    return full;
}

std::optional<std::string> readable_branch_name_of(std::string_view full) {
    // Tags and other namespaces fall through to none, unlike in reference_shorthand, which
    // shortens them too.
    for (std::string_view prefix : {"refs/heads/", "refs/remotes/"})
        if (full.starts_with(prefix)) {
            std::string name(full.substr(prefix.size()));
            if (!is_valid_utf8(name)) return std::nullopt;
            return name;
        }
    return std::nullopt;
}

struct BranchUpstreams::Refspecs {
    std::vector<git_refspec*> fetch;  // in the configuration's order; unparsable ones left out
    // The raw pointers are owned here. The remotes hold this struct by shared pointer, so copies
    // of a BranchUpstreams share the refspecs and the last one frees them once.
    ~Refspecs() {
        for (git_refspec* spec : fetch) git_refspec_free(spec);
    }
};

Result<BranchUpstreams> BranchUpstreams::read(git_repository* repo, const ReferenceList* refs) {
    BranchUpstreams out;
    out.repo_ = repo;
    auto config = upstream_config(repo);
    if (!config) return std::unexpected(config.error());
    out.branches_ = std::move(config->branches);
    auto keep = [&](git_reference* ref) -> Status {
        // A symbolic reference such as refs/remotes/origin/HEAD has no direct target and is left
        // out; found_upstream_of reaches it by its slower lookup.
        if (const git_oid* target = git_reference_target(ref))
            out.remote_targets_.emplace(git_reference_name(ref), *target);
        return {};
    };
    auto walked = refs ? refs->for_each_under("refs/remotes/", keep)
                       : for_each_reference_matching(repo, "refs/remotes/*", keep);
    if (!walked) return std::unexpected(walked.error());
    for (const auto& [name, specs] : config->fetch) {
        auto parsed = std::make_shared<Refspecs>();
        for (const auto& text : specs) {
            git_refspec* spec = nullptr;
            if (git_refspec_parse(&spec, text.c_str(), 1) < 0) {
                git_error_clear();
                continue;
            }
            parsed->fetch.push_back(spec);
        }
        // A remote is entered even when none of its refspecs could be parsed, so remote_names
        // still lists it while its branches get no upstream.
        out.remotes_.emplace(name, std::move(parsed));
    }
    return out;
}

std::optional<std::string> BranchUpstreams::upstream_name_of(git_reference* branch) const {
    std::string_view full = git_reference_name(branch);
    if (!full.starts_with("refs/heads/")) return std::nullopt;
    auto configured = branches_.find(std::string(full.substr(std::string_view("refs/heads/").size())));
    if (configured == branches_.end()) return std::nullopt;
    // Both settings are needed: a branch with only a remote or only a merge reference counts as
    // having no upstream.
    if (!configured->second.remote || !configured->second.merge) return std::nullopt;
    const std::string& remote = *configured->second.remote;
    const std::string& merge = *configured->second.merge;
    if (remote.empty() || merge.empty()) return std::nullopt;
    // The remote "." means this repository, so the merge reference is already the full local name
    // and no refspec applies.
    if (remote == ".") return merge;
    auto found = remotes_.find(remote);
    if (found == remotes_.end()) return std::nullopt;
    const git_refspec* matching = nullptr;
    for (const git_refspec* spec : found->second->fetch)
        if (git_refspec_src_matches(spec, merge.c_str())) {
            matching = spec;
            break;
        }
    if (!matching) return std::nullopt;
    Buf mapped;
    if (git_refspec_transform(&mapped.raw, matching, merge.c_str()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return std::string(mapped.raw.ptr, mapped.raw.size);
}

Reference BranchUpstreams::upstream_of(git_reference* branch) const {
    auto name = upstream_name_of(branch);
    if (!name) return nullptr;
    git_reference* raw = nullptr;
    if (git_reference_lookup(&raw, repo_, name->c_str()) < 0) {
        git_error_clear();
        return nullptr;
    }
    return Reference{raw};
}

const std::optional<BranchUpstreams::Found>& BranchUpstreams::found_upstream_of(git_reference* branch) const {
    // The empty entry goes in before the search, so a branch without an upstream is remembered too
    // and not searched again. A std::map keeps its elements in place as it grows, so the returned
    // reference stays good while this object lives.
    auto [at, added] = found_.try_emplace(git_reference_name(branch));
    if (!added) return at->second;
    if (auto name = upstream_name_of(branch)) {
        if (auto known = remote_targets_.find(*name); known != remote_targets_.end()) {
            at->second = Found{*name, known->second};
            return at->second;
        }
    }
    // Reached when the name is not among the targets read: a local upstream through ".", a
    // symbolic reference or a missing one. For a missing one the entry stays empty.
    if (Reference upstream = upstream_of(branch)) {
        const git_oid* target = git_reference_target(upstream.get());
        at->second = Found{git_reference_name(upstream.get()),
                           target ? std::optional<git_oid>(*target) : std::nullopt};
    }
    return at->second;
}

const UpstreamSetting* BranchUpstreams::configured(const std::string& branch) const {
    auto found = branches_.find(branch);
    // The pointer leads into this object's own map and must not outlive it.
    return found != branches_.end() ? &found->second : nullptr;
}

std::vector<std::string> BranchUpstreams::remote_names() const {
    std::vector<std::string> names;
    for (const auto& [name, specs] : remotes_) names.push_back(name);
    return names;
}

}  // namespace morvik::git
