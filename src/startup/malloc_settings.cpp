// Fewer malloc arenas, so that memory freed by short-lived threads is given back, and large blocks
// mapped whatever was freed before them.
#include "startup/malloc_settings.hpp"

#include <malloc.h>

namespace morvik::startup {

void configure_malloc() {
    // A failure leaves glibc's default, which is only more memory.
    mallopt(M_ARENA_MAX, malloc_arena_limit);
    // Setting the threshold also stops glibc from raising it.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(malloc_mapped_from));
}

}  // namespace morvik::startup
