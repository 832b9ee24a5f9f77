// ASCII letter case: only A-Z change; other bytes, UTF-8 included, stay as they are.
#include "gitconfig/ascii_case.hpp"

#include <algorithm>

namespace morvik::gitconfig {

namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), lower);
    return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace morvik::gitconfig
