// The spawn attributes of a child in a process group of its own.
#include "core/spawn_attributes.hpp"

#include <signal.h>

namespace morvik {

SpawnAttributes::SpawnAttributes() {
    posix_spawnattr_init(&raw_);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&raw_, &none);
    posix_spawnattr_setsigdefault(&raw_, &defaults);
    posix_spawnattr_setpgroup(&raw_, 0);
    posix_spawnattr_setflags(&raw_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

SpawnAttributes::~SpawnAttributes() {
    posix_spawnattr_destroy(&raw_);
}

}  // namespace morvik
