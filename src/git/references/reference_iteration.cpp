// Peeling references to the commits they lead to.
#include "git/references/reference_iteration.hpp"

namespace morvik::git {

std::optional<git_oid> peeled_commit_id(git_reference* ref) {
    git_object* raw = nullptr;
    if (git_reference_peel(&raw, ref, GIT_OBJECT_COMMIT) < 0) {
        git_error_clear();  // not a failure of the caller: the reference is passed over
        return std::nullopt;
    }
    Object peeled{raw};
    return *git_object_id(peeled.get());
}

}  // namespace morvik::git

namespace morvik::git {

std::optional<git_object_t> CommitPeeler::type_of(const git_oid& id) {
    if (graph_ && graph_->position(id)) return GIT_OBJECT_COMMIT;  // the graph lists commits only
    // The cached nodes list a commit as read only when it was read as one.
    if (!cached_) cached_ = commit_node_cache(repo_);
    if (*cached_)
        if (auto at = (*cached_)->position(id); at && (*cached_)->is_read(*at)) return GIT_OBJECT_COMMIT;
    // An object stored whole in a pack tells its type in its entry's first byte, read without
    // libgit2, whose pack reading maps the whole index and large windows of the pack.
    if (!packs_) packs_ = PackedCommits::open(repo_);
    if (auto stored = packs_->stored_type(id)) return *stored;
    if (!odb_) {
        git_odb* raw = nullptr;
        if (git_repository_odb(&raw, repo_) < 0) {
            git_error_clear();
            return std::nullopt;
        }
        odb_.reset(raw);
    }
    std::size_t size = 0;
    git_object_t type = GIT_OBJECT_INVALID;
    if (git_odb_read_header(&size, &type, odb_.get(), &id) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return type;
}

std::optional<git_oid> CommitPeeler::commit_of(git_reference* ref) {
    if (git_reference_type(ref) != GIT_REFERENCE_DIRECT) return peeled_commit_id(ref);
    const git_oid* peeled = git_reference_target_peel(ref);
    const git_oid* target = peeled ? peeled : git_reference_target(ref);
    auto type = type_of(*target);
    if (type == GIT_OBJECT_COMMIT) return *target;
    if (type == GIT_OBJECT_TAG && !peeled) return peeled_commit_id(ref);
    return std::nullopt;
}

}  // namespace morvik::git
