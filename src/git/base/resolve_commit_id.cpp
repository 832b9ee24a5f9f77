// Resolving commit ids given as text.
#include "git/base/resolve_commit_id.hpp"

#include <algorithm>
#include <cctype>

namespace morvik::git {

// Checks the text's form before libgit2 parses it, so revision syntax such as "HEAD~1" is refused,
// then peels what was found to a commit.
Result<Commit> resolve_commit_id(git_repository* repo, const std::string& id) {
    bool hexadecimal =
        std::ranges::all_of(id, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    // The length test also refuses an empty text, for which all_of answers true.
    if (id.size() < 4 || !hexadecimal) return fail("no such commit");
    git_object* raw = nullptr;
    if (git_revparse_single(&raw, repo, id.c_str()) < 0) {
        git_error_clear();  // libgit2's own message is not shown
        return fail("no such commit");
    }
    Object named{raw};
    git_object* peeled = nullptr;
    if (git_object_peel(&peeled, named.get(), GIT_OBJECT_COMMIT) < 0) {
        git_error_clear();
        return fail("no such commit");
    }
    return Commit{reinterpret_cast<git_commit*>(peeled)};
}

}  // namespace morvik::git
