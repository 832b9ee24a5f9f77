// glibc's malloc keeps one arena per thread that allocates, up to eight per processor, and
// hands little back from any of them: the resident size would climb by each call's peak until
// every worker thread had run once.
#pragma once

namespace morvik::startup {

// The number of malloc arenas the program keeps: few enough that the resident size after many
// calls stays near one call's peak, more than one so that the status scan's threads do not all
// wait on one lock.
inline constexpr int malloc_arena_limit = 2;

// Limits glibc's malloc to `malloc_arena_limit` arenas. Call it first thing in main, before any
// thread starts: arenas made before it stay.
void limit_malloc_arenas();

}  // namespace morvik::startup
