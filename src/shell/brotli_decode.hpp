// Decoding of the embedded front end's brotli streams (RFC 7932).
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "core/result.hpp"

namespace morvik::shell {

// The bytes of one whole stream that decodes to exactly `size` bytes. Error: "corrupt brotli
// stream" when the stream is damaged, cut short, or of another size.
Result<std::string> brotli_decode(std::span<const unsigned char> stream, std::size_t size);

}  // namespace morvik::shell
