// The text libgit2 gives a file that changed between its size check and its read.
#include "git/base/changed_while_read.hpp"

namespace morvik::git {

bool is_changed_while_read(std::string_view error) {
    return error.find("file changed before we could read it") != std::string_view::npos;
}

}  // namespace morvik::git
