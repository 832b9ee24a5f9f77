// The program's own signature.
#include "git/base/program_signature.hpp"

#include "git/base/git_error.hpp"

namespace morvik::git {

// Builds a signature from a fixed name and the current time, passing ownership to the returned
// handle.
Result<Signature> program_signature() {
    git_signature* raw = nullptr;
    if (int rc = git_signature_now(&raw, "Morvik", "morvik@localhost"); rc < 0)
        return fail(take_git_error(rc).text());
    return Signature{raw};
}

}  // namespace morvik::git
