// Commit ids as text.
#include "git/base/oid_text.hpp"

namespace morvik::git {

std::string oid_text(const git_oid& oid) {
    char hex[GIT_OID_HEXSZ + 1] = {};
    git_oid_tostr(hex, sizeof hex, &oid);
    return hex;
}

std::string id_prefix12(const git_oid& oid) {
    return oid_text(oid).substr(0, 12);
}

}  // namespace morvik::git
