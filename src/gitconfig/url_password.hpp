// Passwords in the user information of URLs (https://user:TOKEN@host/): found so that settings never
// store one and command lines never show one.
#pragma once

#include <string>
#include <string_view>

namespace morvik::gitconfig {

// True when some URL in the text ("scheme://user:password@host...") carries a password.
bool has_url_password(std::string_view text);

// The text with the password of every such URL replaced by "***"; the user name stays.
std::string hide_url_passwords(std::string_view text);

}  // namespace morvik::gitconfig
