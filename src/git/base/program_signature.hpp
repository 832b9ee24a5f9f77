// The program's own signature, on the commits it makes for itself (kept work).
#pragma once

#include "core/result.hpp"
#include "git/base/handles.hpp"

namespace morvik::git {

// "Morvik" <morvik@localhost> at the present time. Error: libgit2's text.
Result<Signature> program_signature();

}  // namespace morvik::git
