// One-shot brotli decoding into a buffer of the size the table recorded.
#include "shell/brotli_decode.hpp"

#include <brotli/decode.h>

namespace morvik::shell {

Result<std::string> brotli_decode(std::span<const unsigned char> stream, std::size_t size) {
    // One byte more than expected, so that a stream longer than its record is noticed.
    std::string bytes(size + 1, '\0');
    std::size_t decoded = bytes.size();
    auto result = BrotliDecoderDecompress(stream.size(), stream.data(), &decoded,
                                          reinterpret_cast<std::uint8_t*>(bytes.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != size) return fail("corrupt brotli stream");
    bytes.resize(size);
    return bytes;
}

}  // namespace morvik::shell
