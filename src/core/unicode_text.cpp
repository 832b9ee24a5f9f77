// Unicode text helpers on ICU.
#include "core/unicode_text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace morvik {

// Checks, repairs, lowercases, classifies and trims UTF-8 text held as bytes. Whole-text
// conversions go through ICU's UTF-16 strings, while trimming and cutting step through the bytes
// with code_point_at, so their offsets stay byte offsets and a cut never splits a well-formed
// character.
bool is_valid_utf8(std::string_view bytes) {
    // Most texts (names, ids, keys) are ASCII, valid without asking ICU.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return true;
    UErrorCode status = U_ZERO_ERROR;
    int32_t substitutions = 0;
    int32_t needed = 0;
    // Preflight only: counts the ill-formed sequences without converting anything.
    u_strFromUTF8WithSub(nullptr, 0, &needed, bytes.data(), static_cast<int32_t>(bytes.size()), 0xFFFD,
                         &substitutions, &status);
    // With no output buffer, ICU reports an overflow for text that needs room; that is expected
    // here and must not count as a failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
    return U_SUCCESS(status) && substitutions == 0;
}

std::string replace_invalid_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    // fromUTF8 puts U+FFFD in place of ill-formed sequences, so the round trip through UTF-16
    // yields valid UTF-8.
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
        .toUTF8String(out);
    return out;
}

// The root locale keeps the result independent of the user's language: "I" becomes "i" even under
// a Turkish locale. The byte length may change.
std::string unicode_lower(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

// Needs at < text.size(), since U8_NEXT reads a byte before it checks the length. It moves i past
// the sequence, so "é" at 0 gives length 2; an ill-formed sequence gives a negative c but still
// advances, which lets callers' loops end.
CodePoint code_point_at(std::string_view text, std::size_t at) {
    const auto length = static_cast<int32_t>(text.size());
    auto i = static_cast<int32_t>(at);
    UChar32 c = 0;
    U8_NEXT(text.data(), i, length, c);
    return {c < 0 ? U'\uFFFD' : static_cast<char32_t>(c), static_cast<std::size_t>(i) - at};
}

bool is_white_space(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_alphabetic(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) {
    // Wider than decimal digits: letter numbers such as "Ⅷ" and other numbers such as "½" count
    // too.
    const int32_t mask = U_MASK(U_DECIMAL_DIGIT_NUMBER) | U_MASK(U_LETTER_NUMBER) | U_MASK(U_OTHER_NUMBER);
    return (U_MASK(u_charType(static_cast<UChar32>(c))) & mask) != 0;
}

namespace {

// The bytes from the first to past the last code point that is not white space (an ill-formed
// sequence reads as U+FFFD, which is not); keep_start leaves the front alone.
std::string trimmed(std::string_view text, bool keep_start) {
    // Starting at the end lets min pick the first non-blank offset. For " a b " start becomes 1
    // and end 4, giving "a b"; for blank text end stays 0, so the result is empty in both modes.
    std::size_t start = keep_start ? 0 : text.size();
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto [value, length] = code_point_at(text, at);
        if (!is_white_space(value)) {
            start = std::min(start, at);
            end = at + length;
        }
        at += length;
    }
    return start < end ? std::string(text.substr(start, end - start)) : std::string();
}

}  // namespace

std::string trim(std::string_view text) {
    return trimmed(text, false);
}

std::string trim_end(std::string_view text) {
    return trimmed(text, true);
}

// The answer is a view into the caller's text and lives only as long as that does. A count beyond
// the text's length gives the whole text.
std::string_view first_code_points(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (; count > 0 && at < text.size(); --count) at += code_point_at(text, at).length;
    return text.substr(0, at);
}

}  // namespace morvik
