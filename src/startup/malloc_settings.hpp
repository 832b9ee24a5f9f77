// How glibc's malloc is set up for the program. It keeps one arena per thread that allocates, up
// to eight per processor, and hands little back from any of them: the resident size would climb
// by each call's peak until every worker thread had run once. And it serves a block from its heap
// instead of a mapping of its own once a block that large was freed (its threshold rises up to
// 32 MB), so the arrays of a history of millions of commits, grown by doubling, leave each old
// copy in the heap, where it stays beside the new one.
#pragma once

#include <cstddef>

namespace morvik::startup {

// The number of malloc arenas the program keeps: few enough that the resident size after many
// calls stays near one call's peak, more than one so that the status scan's threads do not all
// wait on one lock.
inline constexpr int malloc_arena_limit = 2;

// Blocks from this size on are mappings of their own, given back to the system when freed.
inline constexpr std::size_t malloc_mapped_from = std::size_t{1} << 20;

// Limits glibc's malloc to `malloc_arena_limit` arenas and maps every block from
// `malloc_mapped_from` bytes on. Call it first thing in main, before any thread starts: arenas
// made before it stay.
void configure_malloc();

}  // namespace morvik::startup
