// Handing freed heap memory back to the system: after a call that read a history of hundreds of
// thousands of commits, the allocator keeps the freed pages for later use unless told otherwise,
// and the process stays as large as its largest call for as long as it runs.
#pragma once

#include <cstddef>

namespace morvik {

// Gives back the pages no allocation holds when the call that just let go of its memory held at
// least `items_of_large_call` items; a small call leaves the allocator's pages alone.
void give_back_memory_after(std::size_t items, std::size_t items_of_large_call = 100'000);

// Gives back when it goes, after the members and locals declared after it: declared first, it
// sees their memory already freed.
class GivesBackMemory {
public:
    GivesBackMemory() = default;
    GivesBackMemory(const GivesBackMemory&) = delete;
    GivesBackMemory& operator=(const GivesBackMemory&) = delete;
    ~GivesBackMemory() { give_back_memory_after(items_); }

    // How many items the call holds at most.
    void holds(std::size_t items) { items_ = items > items_ ? items : items_; }

private:
    std::size_t items_ = 0;
};

}  // namespace morvik
