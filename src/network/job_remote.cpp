// Making the anonymous remote a job's operation uses, with the configured settings.
#include "network/job_remote.hpp"

#include <fmt/format.h>

#include "git/base/path_array.hpp"
#include "git/references/remote_config.hpp"
#include "network/address_nul.hpp"
#include "network/bundle_file.hpp"
#include "network/local_source.hpp"
#include "network/local_tag_following.hpp"

namespace morvik::network {
namespace {

git::GitError read_error(const std::string& text) {
    return git::GitError{GIT_ERROR, GIT_ERROR_CONFIG, text};
}

git_remote_autotag_option_t tag_following(const std::optional<std::string>& option) {
    if (option == "--tags") return GIT_REMOTE_DOWNLOAD_TAGS_ALL;
    if (option == "--no-tags") return GIT_REMOTE_DOWNLOAD_TAGS_NONE;
    // Spelled out: libgit2 follows no tags for a remote without a name, git follows them.
    return GIT_REMOTE_DOWNLOAD_TAGS_AUTO;
}

// An address with a NUL would reach another repository than the one it spells out.
std::optional<git::GitError> nul_refusal(const std::string& url) {
    auto refusal = address_nul_refusal(url);
    if (!refusal) return std::nullopt;
    return git::GitError{GIT_EINVALIDSPEC, GIT_ERROR_INVALID, *refusal};
}

// With `view`, a repository on this machine that hides references is reached through its view.
std::expected<git::Remote, git::GitError> make_handle(git_repository* repo, const std::string& url,
                                                      std::optional<SourceView>* view = nullptr) {
    if (auto refused = nul_refusal(url)) return std::unexpected(*refused);
    // git's sending and receiving sides read a "~" path under the home; the relative ones were
    // read against the repository's folder already.
    std::string reached = reached_address(with_home_expanded(url));
    if (auto bundle = view ? bundle_file(url) : std::nullopt) {
        auto made = view_of_bundle(repo, *bundle);
        if (!made) return std::unexpected(git::GitError{GIT_ERROR, GIT_ERROR_INVALID, made.error()});
        *view = std::move(*made);
        reached = (*view)->folder().string();
    } else if (view) {
        auto made = view_without_hidden_refs(reached, git_repository_commondir(repo));
        if (!made) return std::unexpected(git::GitError{GIT_ERROR, GIT_ERROR_FILESYSTEM, made.error()});
        *view = std::move(*made);
        if (*view) reached = (*view)->folder().string();
    }
    git_remote_create_options options = GIT_REMOTE_CREATE_OPTIONS_INIT;
    options.repository = repo;
    // The rewrites are applied already; libgit2's own pass over them is the leaking one.
    options.flags = GIT_REMOTE_CREATE_SKIP_INSTEADOF | GIT_REMOTE_CREATE_SKIP_DEFAULT_FETCHSPEC;
    git_remote* raw = nullptr;
    if (int rc = git_remote_create_with_opts(&raw, reached.c_str(), &options); rc < 0)
        return std::unexpected(git::take_git_error(rc));
    return git::Remote{raw};
}

git::GitError missing(const std::string& name) {
    return git::GitError{GIT_ENOTFOUND, GIT_ERROR_CONFIG, fmt::format("remote '{}' does not exist", name)};
}

}  // namespace

std::expected<JobRemote, git::GitError> open_job_remote(git_repository* repo, const std::string& name,
                                                        git_direction direction) {
    auto configured = git::configured_remote(repo, name);
    if (!configured) return std::unexpected(read_error(configured.error()));
    const std::string* url = nullptr;
    if (*configured)
        url = direction == GIT_DIRECTION_PUSH ? &(*configured)->push_url : &(*configured)->fetch_url;
    if (!url || url->empty()) return std::unexpected(missing(name));
    std::optional<SourceView> view;
    auto handle = make_handle(repo, *url, direction == GIT_DIRECTION_FETCH ? &view : nullptr);
    if (!handle) return std::unexpected(handle.error());
    JobRemote remote{std::move(*handle), std::move((*configured)->refspecs), GIT_FETCH_PRUNE_UNSPECIFIED,
                     tag_following((*configured)->tag_option), std::move(view)};
    if ((*configured)->prune) remote.prune = *(*configured)->prune ? GIT_FETCH_PRUNE : GIT_FETCH_NO_PRUNE;
    return remote;
}

std::expected<std::vector<git::Remote>, git::GitError> open_push_remotes(git_repository* repo,
                                                                         const std::string& name) {
    auto configured = git::configured_remote(repo, name);
    if (!configured) return std::unexpected(read_error(configured.error()));
    std::vector<git::Remote> handles;
    if (*configured)
        for (const std::string& url : (*configured)->push_urls) {
            if (url.empty()) continue;
            auto handle = make_handle(repo, url);
            if (!handle) return std::unexpected(handle.error());
            handles.push_back(std::move(*handle));
        }
    if (handles.empty()) return std::unexpected(missing(name));
    return handles;
}

std::expected<JobRemote, git::GitError> make_clone_origin(git_repository* repo, const std::string& url) {
    if (auto refused = nul_refusal(url)) return std::unexpected(*refused);
    // libgit2's own pass over the rewrites is the leaking one: the handle gets the address they
    // make, the configuration keeps the address as given, as git clone writes it.
    auto reached = git::rewritten_fetch_url(repo, url);
    if (!reached) return std::unexpected(read_error(reached.error()));
    git_remote_create_options options = GIT_REMOTE_CREATE_OPTIONS_INIT;
    options.repository = repo;
    options.name = "origin";
    options.flags = GIT_REMOTE_CREATE_SKIP_INSTEADOF;
    git_remote* raw = nullptr;
    std::optional<SourceView> view;
    std::string handle_url = reached_address(*reached);
    if (auto bundle = bundle_file(*reached)) {
        auto made = view_of_bundle(repo, *bundle);
        if (!made) return std::unexpected(git::GitError{GIT_ERROR, GIT_ERROR_INVALID, made.error()});
        view = std::move(*made);
        handle_url = view->folder().string();
    }
    if (int rc = git_remote_create_with_opts(&raw, handle_url.c_str(), &options); rc < 0)
        return std::unexpected(git::take_git_error(rc));
    JobRemote remote{
        git::Remote{raw}, {}, GIT_FETCH_PRUNE_UNSPECIFIED, GIT_REMOTE_DOWNLOAD_TAGS_AUTO, std::move(view)};
    if (handle_url == url) return remote;
    git_config* config_raw = nullptr;
    if (int rc = git_repository_config(&config_raw, repo); rc < 0)
        return std::unexpected(git::take_git_error(rc));
    git::Config config{config_raw};
    if (int rc = git_config_set_string(config.get(), "remote.origin.url", url.c_str()); rc < 0)
        return std::unexpected(git::take_git_error(rc));
    return remote;
}

int create_clone_origin(git_remote** out, git_repository* repo, const char*, const char* url, void* payload) {
    auto* request = static_cast<CloneOrigin*>(payload);
    auto origin = make_clone_origin(repo, request ? request->url : std::string{url});
    if (!origin) {
        git_error_set_str(origin.error().klass, origin.error().message.c_str());
        return origin.error().code;
    }
    if (request) request->view = std::move(origin->view);
    *out = origin->handle.release();
    return 0;
}

bool is_bundle_address(const std::string& url) {
    return bundle_file(url).has_value();
}

int fetch_job_remote(JobRemote& remote, const std::string& name, git_fetch_options& options) {
    // libgit2 would copy the cut-off history as if it were whole; git takes none of its branches.
    if (is_shallow_local_source(git_remote_url(remote.handle.get()))) {
        const std::string text =
            fmt::format("{} is a shallow repository: its history stops short, so it can't be fetched whole",
                        git_remote_url(remote.handle.get()));
        git_error_set_str(GIT_ERROR_INVALID, text.c_str());
        return GIT_ERROR;
    }
    if (options.prune == GIT_FETCH_PRUNE_UNSPECIFIED) options.prune = remote.prune;
    if (options.download_tags == GIT_REMOTE_DOWNLOAD_TAGS_UNSPECIFIED)
        options.download_tags = remote.download_tags;
    // From this machine, libgit2 brings every object and would follow every tag: the tags are
    // followed here instead, by history.
    const bool follows_locally = options.download_tags == GIT_REMOTE_DOWNLOAD_TAGS_AUTO &&
                                 local_address_path(git_remote_url(remote.handle.get()));
    if (follows_locally) options.download_tags = GIT_REMOTE_DOWNLOAD_TAGS_NONE;
    const git::PathArray refspecs{remote.refspecs};
    const std::string reflog = fmt::format("fetch {}", name);
    int rc = git_remote_fetch(remote.handle.get(), remote.refspecs.empty() ? nullptr : &refspecs.raw,
                              &options, reflog.c_str());
    if (rc == 0 && follows_locally)
        rc = follow_local_tags(git_remote_owner(remote.handle.get()), remote.handle.get(), reflog);
    return rc;
}

}  // namespace morvik::network
