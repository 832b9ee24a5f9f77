// Quoting of one argument as a POSIX shell word.
#include "equiv/shell_quote.hpp"

#include <algorithm>

namespace morvik::equiv {
namespace {

bool is_bare_char(char c) {
    if (c >= 'a' && c <= 'z') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    constexpr std::string_view allowed = "%+,-./:=@^_~";
    return allowed.find(c) != std::string_view::npos;
}

bool can_stay_bare(std::string_view argument) {
    if (argument.empty()) return false;
    // A leading "~" is a tilde prefix: the shell would replace it with a home folder.
    if (argument.front() == '~') return false;
    return std::ranges::all_of(argument, is_bare_char);
}

}  // namespace

std::string shell_quote(std::string_view argument) {
    if (can_stay_bare(argument)) return std::string(argument);
    std::string quoted = "'";
    for (char c : argument) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

}  // namespace morvik::equiv
