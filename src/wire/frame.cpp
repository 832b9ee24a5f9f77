// Encoding and decoding frames through the shared JSON record codecs.
#include "wire/frame.hpp"

#include <sodium.h>

#include <array>

namespace morvik::wire {

std::string encode_frame(const Frame& frame) {
    return json::write_json(frame, json::Layout::Compact);
}

Result<Frame> decode_frame(std::string_view text) {
    auto frame = json::read_json<Frame>(text);
    if (!frame) return fail("not a frame: " + frame.error());
    return frame;
}

std::string new_relay_id() {
    ensure_sodium();
    std::array<std::uint8_t, 12> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return encode_base64(bytes);
}

}  // namespace morvik::wire
