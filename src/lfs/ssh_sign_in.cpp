// SSH sign-in for LFS.
#include "lfs/ssh_sign_in.hpp"

#include <fmt/format.h>

namespace morvik::lfs {

Result<SignIn> ssh_sign_in(const SshTarget& target, const std::string&, const LfsSshContext&) {
    return fail(fmt::format("can't sign in to {} over SSH for Git LFS yet", target.host));
}

}  // namespace morvik::lfs
