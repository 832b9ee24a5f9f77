// The pieces of an address the program looks at: its scheme, its host, and percent escapes.
#pragma once

#include <string>
#include <string_view>

namespace morvik {

// The scheme before the first ":" in lower case ("https"), or empty when the text does not begin
// with one (a letter, then letters, digits, "+", "-" or ".").
std::string url_scheme(std::string_view address);

// The host of a "scheme://[user@]host[:port]/…" address in lower case ("[::1]" with its
// brackets), or empty when the address has no "//" authority.
std::string url_host(std::string_view address);

// The text with each "%" and two hexadecimal digits replaced by that byte; any other "%" stays.
std::string percent_decode(std::string_view text);

}  // namespace morvik
