// An address holding a NUL: every reader of a path or a host stops at one, so the address would
// reach another repository than the one it spells out (git refuses it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvik::network {

// "not a valid address: it holds a NUL byte" when the address holds one, as a byte or as the
// escape "%00"; none otherwise.
std::optional<std::string> address_nul_refusal(std::string_view url);

}  // namespace morvik::network
