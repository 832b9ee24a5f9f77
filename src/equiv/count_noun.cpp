// "1 file", "2 files".
#include "equiv/count_noun.hpp"

#include <fmt/format.h>

namespace morvik::equiv {

std::string count_noun(std::uint64_t count, const std::string& noun) {
    return count == 1 ? fmt::format("1 {}", noun) : fmt::format("{} {}s", count, noun);
}

}  // namespace morvik::equiv
