// Dropping kept references.
#pragma once

#include <string>
#include <vector>

#include "core/result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::git {

// "Deleted {refname}." with `git update-ref -d {refname}`. Errors: "{refname} isn't something
// Morvik kept", the open texts, "nothing kept as {refname}", libgit2's text.
Result<equiv::Outcome> drop_kept_ref(const std::string& path, const std::string& refname);

// Every name is checked before anything is deleted; one name answers as drop_kept_ref, several
// "Deleted {n} kept refs." with every deletion's line. Errors: drop_kept_ref's, "nothing chosen";
// a deletion failing part way leaves the ones before it deleted.
Result<equiv::Outcome> drop_kept_refs(const std::string& path, const std::vector<std::string>& refnames);

}  // namespace morvik::git
