// Reference names and revisions as the branch and tag operations read them.
#include "git/references/ref_names.hpp"

#include <fmt/format.h>

#include "core/unicode_text.hpp"
#include "git/base/git_error.hpp"
#include "git/opening/libgit2_init.hpp"

namespace morvik::git {
namespace {

// Turns text from the user into a checked reference name or a commit. A name is trimmed and tested
// under the namespace of its kind; a revision is trimmed, parsed and peeled to a commit. Callers
// get this code's own error texts or none, not libgit2's.
const char* kind_text(RefKind kind) {
    return kind == RefKind::Branch ? "branch" : "tag";
}

}  // namespace

Result<std::string> check_ref_name(RefKind kind, const std::string& name) {
    std::string trimmed = trim(name);
    if (trimmed.empty()) return fail(fmt::format("a {} name must not be empty", kind_text(kind)));
    ensure_libgit2_initialised();  // the name may be checked before any repository is opened
    const std::string full = (kind == RefKind::Branch ? "refs/heads/" : "refs/tags/") + trimmed;
    int valid = 0;
    // The first character can be read because empty names were refused above. The leading "-" and
    // the lone "@" are tested on the bare name, since behind the prefix they are no longer leading
    // or alone.
    bool accepted = trimmed[0] != '-' && trimmed != "@" &&
                    git_reference_name_is_valid(&valid, full.c_str()) == 0 && valid == 1;
    git_error_clear();
    if (!accepted) return fail(fmt::format("not a valid {} name: {}", kind_text(kind), trimmed));
    return trimmed;
}

std::optional<Commit> commit_named(git_repository* repo, const std::string& text) {
    git_object* raw = nullptr;
    if (int rc = git_revparse_single(&raw, repo, text.c_str()); rc < 0) {
        take_git_error(rc);
        return std::nullopt;
    }
    Object named{raw};
    git_object* peeled = nullptr;
    // Peeling follows an annotated tag to its commit and fails for a tree or a blob. Success
    // therefore means a commit, which the cast below relies on.
    if (int rc = git_object_peel(&peeled, named.get(), GIT_OBJECT_COMMIT); rc < 0) {
        take_git_error(rc);
        return std::nullopt;
    }
    return Commit{reinterpret_cast<git_commit*>(peeled)};
}

Result<Commit> resolve_revision(git_repository* repo, const std::string& revision) {
    auto commit = commit_named(repo, trim(revision));
    if (!commit) return fail("no such commit");
    return std::move(*commit);
}

std::optional<std::string> branch_name_of(Reference branch) {
    const char* name = nullptr;
    if (int rc = git_branch_name(&name, branch.get()); rc < 0 || !name) {
        take_git_error(rc);
        return std::nullopt;
    }
    if (!is_valid_utf8(name)) return std::nullopt;
    // The text belongs to the reference, which this function owns and frees, so it is copied out.
    return std::string(name);
}

}  // namespace morvik::git
