// HEAD as the snapshot and the status summary read it.
#pragma once

#include <git2.h>

#include <optional>
#include <string>

namespace morvik::git {

struct CurrentHead {
    std::optional<std::string> branch;  // the local branch's short name, when it is UTF-8 text
    std::optional<std::string> commit;  // 40 hexadecimal digits
};

// Both none when HEAD cannot be read (an unborn branch); no branch when HEAD is detached.
CurrentHead current_head(git_repository* repo);

// Which branch is HEAD's, read once for many branches: git_branch_is_head without reading HEAD
// again for each.
class HeadBranch {
public:
    explicit HeadBranch(git_repository* repo);
    bool is(git_reference* branch) const;

private:
    std::optional<std::string> resolved_;  // the full name of the reference HEAD resolves to
};

}  // namespace morvik::git
