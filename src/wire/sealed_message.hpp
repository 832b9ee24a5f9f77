// One JSON message as the plaintext of a sealed payload: written compact and sealed, or opened
// and read as the message the caller expects.
#pragma once

#include <string_view>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "wire/sealed.hpp"

namespace morvik::wire {

template <class Message>
Result<Sealed> seal_message(const BoxSecret& own, std::string_view recipient_key, const Message& message) {
    return seal_for(own, recipient_key, json::write_json(message, json::Layout::Compact));
}

// Errors of open_sealed, or "unexpected message: {the JSON reader's fault}".
template <class Message>
Result<Message> open_message(const BoxSecret& own, std::string_view sender_key, const Sealed& sealed) {
    auto plaintext = open_sealed(own, sender_key, sealed);
    if (!plaintext) return fail(plaintext.error());
    std::string_view text(reinterpret_cast<const char*>(plaintext->data()), plaintext->size());
    auto message = json::read_json<Message>(text);
    if (!message) return fail("unexpected message: " + message.error());
    return message;
}

}  // namespace morvik::wire
