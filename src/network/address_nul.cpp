// Telling an address that holds a NUL, as a byte or as an escape.
#include "network/address_nul.hpp"

namespace morvik::network {

std::optional<std::string> address_nul_refusal(std::string_view url) {
    if (url.find('\0') == std::string_view::npos && url.find("%00") == std::string_view::npos)
        return std::nullopt;
    return "not a valid address: it holds a NUL byte";
}

}  // namespace morvik::network
