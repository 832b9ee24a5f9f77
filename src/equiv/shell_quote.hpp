// Quoting of one argument as a POSIX shell word.
#pragma once

#include <string>
#include <string_view>

namespace morvik::equiv {

// The argument bare when every character is an ASCII letter or digit or one of % + , - . / : = @ ^ _ ~
// and it does not begin with "~"; otherwise between single quotes, each quote inside written '\''.
// The empty argument becomes ''.
std::string shell_quote(std::string_view argument);

}  // namespace morvik::equiv
