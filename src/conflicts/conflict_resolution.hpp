// Ending a conflict: writing an edited result into the work tree, or taking one side whole.
#pragma once

#include <string>

#include "core/result.hpp"

namespace morvik::conflicts {

// Writes `content` (line feeds only) to the conflicted file with the file's own line ending
// (CR LF when our version has one); the index keeps the conflict. Errors: "could not open the
// repository: {cause}", "a bare repository has no working tree", "not a path inside the
// repository: {file}", "{file} has no conflict to resolve", "could not write {file}: {cause}",
// the library's error text.
Status write_conflict_result(const std::string& folder, const std::string& file, const std::string& content);

// Nothing when the index can be written: resolving writes the file, then stages it, and a lock
// found only then would leave the file changed. Errors: the open texts, the lock file's text.
Status require_index_unlocked(const std::string& folder);

// Resolves `file` with `side` ("ours" or "theirs"): that side's version, link, deletion or
// submodule commit goes into the work tree and the index at stage 0, with the side's file mode.
// Answers the equivalent git command text. Errors: those of write_conflict_result (but for a
// missing folder, which is made), "no such side: {side}", the index lock file's text.
Result<std::string> take_side(const std::string& folder, const std::string& file, const std::string& side);

}  // namespace morvik::conflicts
