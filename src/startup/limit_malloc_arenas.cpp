// Fewer malloc arenas, so that memory freed by short-lived threads is given back.
#include "startup/limit_malloc_arenas.hpp"

#include <malloc.h>

namespace morvik::startup {

void limit_malloc_arenas() {
    // A failure leaves glibc's default, which is only more memory.
    mallopt(M_ARENA_MAX, malloc_arena_limit);
}

}  // namespace morvik::startup
