// glibc's malloc_trim, which also returns the free pages inside its heaps, not only at their end.
#include "core/give_back_memory.hpp"

#include <malloc.h>

namespace morvik {

void give_back_memory_after(std::size_t items, std::size_t items_of_large_call) {
    if (items >= items_of_large_call) malloc_trim(0);
}

}  // namespace morvik
