// What a child process we start (a hook, a filter command) begins with: a process group of its
// own, so that what it starts ends with it, and no signal blocked or ignored that a thread of
// ours blocks or ignores (SIGPIPE at its default).
#pragma once

#include <spawn.h>

namespace morvik {

class SpawnAttributes {
public:
    SpawnAttributes();
    ~SpawnAttributes();
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &raw_; }

private:
    posix_spawnattr_t raw_;
};

}  // namespace morvik
