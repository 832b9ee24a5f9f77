// Passwords in the user information of URLs (https://user:TOKEN@host/): found so that settings never
// store one, and hidden wherever a text leaves the program (command lines, job events, log lines).
#pragma once

#include <string>
#include <string_view>

namespace morvik {

// True when some URL in the text ("scheme://user:password@host...", also percent-encoded as in
// "https%3A%2F%2Fuser%3Apassword%40host") carries a password.
bool has_url_password(std::string_view text);

// The text with the password of every such URL replaced by "***"; the user name stays.
std::string hide_url_passwords(std::string_view text);

}  // namespace morvik
