// Reading MERGE_HEAD.
#include "git/merge_head_ids.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include "core/unicode_text.hpp"

namespace morvik::git {

// Reads MERGE_HEAD line by line, keeping the lines that parse as full ids.
std::vector<git_oid> read_merge_head_ids(git_repository* repo) {
    std::vector<git_oid> ids;
    std::ifstream file{std::filesystem::path{git_repository_path(repo)} / "MERGE_HEAD"};
    for (std::string line; std::getline(file, line);) {
        const std::string text = trim(line);
        git_oid id;
        // The length is checked first because git_oid_fromstr reads only the leading digits and
        // would accept a longer line.
        if (text.size() != GIT_OID_HEXSZ || git_oid_fromstr(&id, text.c_str()) < 0) {
            git_error_clear();
            continue;
        }
        ids.push_back(id);
    }
    return ids;
}

}  // namespace morvik::git
