// Looking a reference up by its full name.
#include "git/base/reference_exists.hpp"

#include "git/base/handles.hpp"

namespace morvik::git {

bool reference_exists(git_repository* repo, const std::string& full_name) {
    git_reference* raw = nullptr;
    if (git_reference_lookup(&raw, repo, full_name.c_str()) < 0) {
        git_error_clear();
        return false;
    }
    Reference found{raw};
    return true;
}

}  // namespace morvik::git
