// Commit ids as text.
#include "git/oid_text.hpp"

namespace morvik::git {

std::string oid_text(const git_oid& oid) {
    char hex[GIT_OID_HEXSZ + 1] = {};
    git_oid_tostr(hex, sizeof hex, &oid);
    return hex;
}

}  // namespace morvik::git
