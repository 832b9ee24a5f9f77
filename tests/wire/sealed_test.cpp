/*
 * Checks the sealed boxes that carry messages between two key holders, and the key texts they use.
 * The tests go from decoding keys, through sealing with fresh nonces, to opening, where altered
 * bits, wrong keys and malformed parts must each give a fixed error. The last test runs a Python
 * script with PyNaCl in both directions, so that the format agrees with another implementation and
 * not merely with itself. That test needs /usr/bin/python3 and the script in the source folder.
 */
#include "wire/sealed.hpp"

#include <gtest/gtest.h>

#include "source_dir.hpp"
#include "support/run_program.hpp"
#include "wire/box_keys.hpp"

using namespace morvik;
using namespace morvik::wire;
using morvik::test::run_program;

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Decodes a key text, flips one bit of its bytes and encodes it again.
std::string with_bit_flipped(const std::string& text, std::size_t bit) {
    auto bytes = *decode_base64(text);
    // Bits count from the lowest of each byte: bit 13 is bit 5 of byte 1, mask 0x20. The bit must
    // lie within the decoded bytes. As the result is encoded again, it is valid base64 and can
    // fail only at the opening itself.
    bytes[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    return encode_base64(bytes);
}

// Runs the script with the given arguments and returns its output lines, or an empty list if it
// exits with an error.
std::vector<std::string> nacl_box(std::vector<std::string> args) {
    // Both inserts go to the front, so the interpreter, inserted last, ends up before the script.
    args.insert(args.begin(), std::string(MORVIK_SOURCE_DIR) + "/tests/wire/nacl_box.py");
    args.insert(args.begin(), "/usr/bin/python3");
    auto run = run_program(args);
    if (run.exit_code != 0) return {};
    std::vector<std::string> lines;
    std::string line;
    // Only text ended by a newline becomes a line: "a\nb" would give just "a".
    for (char c : run.out) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

}  // namespace

TEST(DecodeKey, AcceptsOnlyCanonicalThirtyTwoByteTexts) {
    const std::string good = box_public_key(generate_box_secret());
    // 32 bytes make 11 groups of 4 characters, the last ending in one "=".
    ASSERT_EQ(good.size(), 44u);
    ASSERT_TRUE(decode_key(good, "public key").has_value());
    // Cutting to 43 characters drops only the padding, and that alone is refused. The texts of 24
    // and 48 bytes are proper base64 and fail by length, with the caller's label "public key" at
    // the front of the error.
    const struct {
        std::string text, error;
    } cases[] = {
        {good.substr(0, 43), "not base64"},
        {good + "\n", "not base64"},
        {good.substr(0, 10) + " " + good.substr(11), "not base64"},
        {encode_base64(std::vector<std::uint8_t>(24, 1)), "public key is not 32 bytes"},
        {encode_base64(std::vector<std::uint8_t>(48, 1)), "public key is not 32 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto key = decode_key(c.text, "public key");
        ASSERT_FALSE(key.has_value());
        EXPECT_EQ(key.error(), c.error);
    }
    EXPECT_EQ(decode_box_secret(encode_base64(std::vector<std::uint8_t>(31, 1))).error(),
              "secret key is not 32 bytes");
}

TEST(DecodeKey, GivesBackTheSecretItsKeyTextHolds) {
    BoxSecret secret = generate_box_secret();
    auto again = decode_box_secret(encode_key(secret));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->bytes, secret.bytes);
    // The public key is computed from the secret, so equal secrets have to give equal public keys.
    EXPECT_EQ(box_public_key(*again), box_public_key(secret));
}

TEST(SealFor, SealsUnderFreshNoncesThatOpenToTheSameBytes) {
    BoxSecret alice = generate_box_secret(), bob = generate_box_secret();
    auto first = seal_for(alice, box_public_key(bob), std::string_view("hello bob"));
    auto second = seal_for(alice, box_public_key(bob), std::string_view("hello bob"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->nonce, second->nonce);
    // The nonce goes into the encryption, so the same plaintext gives different data each time.
    EXPECT_NE(first->data, second->data);
    // 24 nonce bytes are 8 full groups of 3, so 32 characters without padding.
    EXPECT_EQ(first->nonce.size(), 32u);
    for (const Sealed& sealed : {*first, *second}) {
        auto opened = open_sealed(bob, box_public_key(alice), sealed);
        ASSERT_TRUE(opened.has_value()) << opened.error();
        EXPECT_EQ(text_of(*opened), "hello bob");
    }
}

TEST(SealFor, SealsAnEmptyPlaintextAsTheTagAlone) {
    BoxSecret alice = generate_box_secret(), bob = generate_box_secret();
    auto sealed = seal_for(alice, box_public_key(bob), std::string_view(""));
    ASSERT_TRUE(sealed.has_value());
    // The tag is 16 bytes, which encode to 6 groups or 24 characters; an empty plaintext adds
    // nothing.
    EXPECT_EQ(sealed->data.size(), 24u);
    auto opened = open_sealed(bob, box_public_key(alice), *sealed);
    ASSERT_TRUE(opened.has_value());
    EXPECT_TRUE(opened->empty());
}

TEST(SealFor, RefusesABadRecipientKey) {
    BoxSecret alice = generate_box_secret();
    EXPECT_EQ(seal_for(alice, "nope!", std::string_view("x")).error(), "not base64");
    EXPECT_EQ(seal_for(alice, encode_base64(std::vector<std::uint8_t>(24)), std::string_view("x")).error(),
              "public key is not 32 bytes");
    // The all-zero key is of low order: X25519 gives no shared secret with it.
    EXPECT_EQ(seal_for(alice, encode_base64(std::vector<std::uint8_t>(32)), std::string_view("x")).error(),
              "could not seal");
}

TEST(OpenSealed, RefusesEveryTamperedBitAndAThirdPartysKey) {
    BoxSecret alice = generate_box_secret(), bob = generate_box_secret(), eve = generate_box_secret();
    const Sealed sealed = *seal_for(alice, box_public_key(bob), std::string_view("pay 10"));
    const std::string wrong = "could not open: wrong key, or tampered with";
    // Covers the 192 nonce bits in steps of 7. As 7 and 8 have no common factor, the flips fall on
    // every bit position within a byte, not on the same one each time.
    for (std::size_t bit = 0; bit < 24 * 8; bit += 7) {
        Sealed changed = sealed;
        changed.nonce = with_bit_flipped(sealed.nonce, bit);
        EXPECT_EQ(open_sealed(bob, box_public_key(alice), changed).error(), wrong) << "nonce bit " << bit;
    }
    // 16 tag bytes and the 6 bytes of "pay 10" make 176 bits, so the flips reach the tag and the
    // text alike.
    for (std::size_t bit = 0; bit < (16 + 6) * 8; bit += 5) {
        Sealed changed = sealed;
        changed.data = with_bit_flipped(sealed.data, bit);
        EXPECT_EQ(open_sealed(bob, box_public_key(alice), changed).error(), wrong) << "data bit " << bit;
    }
    // Both ends count: a wrong sender key fails for the right recipient, and a wrong recipient
    // fails with the right sender key.
    EXPECT_EQ(open_sealed(bob, box_public_key(eve), sealed).error(), wrong);
    EXPECT_EQ(open_sealed(eve, box_public_key(alice), sealed).error(), wrong);
    Sealed short_data = sealed;
    // 15 bytes cannot even hold the tag. That gives the same error as a failed authentication, not
    // one of its own.
    short_data.data = encode_base64(std::vector<std::uint8_t>(15, 7));
    EXPECT_EQ(open_sealed(bob, box_public_key(alice), short_data).error(), wrong);
}

TEST(OpenSealed, NamesTheFirstFaultInItsOrder) {
    BoxSecret alice = generate_box_secret(), bob = generate_box_secret();
    const Sealed good = *seal_for(alice, box_public_key(bob), std::string_view("x"));
    const std::string nonce23 = encode_base64(std::vector<std::uint8_t>(23, 1));
    // The order is sender key, nonce, data, then the opening. A 23-byte nonce with undecodable
    // data gives "bad nonce", so the nonce's length is checked before the data is decoded.
    const struct {
        std::string sender;
        Sealed sealed;
        std::string error;
    } cases[] = {
        {"bad key", {"bad nonce", "bad data"}, "not base64"},
        {encode_base64(std::vector<std::uint8_t>(31)),
         {"bad nonce", "bad data"},
         "public key is not 32 bytes"},
        {box_public_key(alice), {"bad nonce", "bad data"}, "not base64"},
        {box_public_key(alice), {nonce23, "bad data"}, "bad nonce"},
        {box_public_key(alice), {good.nonce, "bad data"}, "not base64"},
        // A low-order sender key fails only where authentication fails.
        {encode_base64(std::vector<std::uint8_t>(32)), {nonce23, good.data}, "bad nonce"},
        {encode_base64(std::vector<std::uint8_t>(32)), good, "could not open: wrong key, or tampered with"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(open_sealed(bob, c.sender, c.sealed).error(), c.error);
    }
}

TEST(SealedBox, OpensWhatPyNaClSealsAndPyNaClOpensWhatItSeals) {
    BoxSecret here = generate_box_secret(), there = generate_box_secret();
    // The snowman takes three bytes in UTF-8, so the exchange also covers bytes outside ASCII.
    const std::string message = "{\"type\":\"hello\",\"name\":\"laptop ☃\"}";
    // The public key PyNaCl derives from the same secret is ours.
    auto public_there = nacl_box({"public", encode_key(there)});
    ASSERT_EQ(public_there.size(), 1u);
    EXPECT_EQ(public_there[0], box_public_key(there));

    auto sealed = seal_for(here, box_public_key(there), std::string_view(message));
    ASSERT_TRUE(sealed.has_value());
    auto opened_there =
        nacl_box({"open", encode_key(there), box_public_key(here), sealed->nonce, sealed->data});
    ASSERT_EQ(opened_there.size(), 1u);
    EXPECT_EQ(opened_there[0], encode_base64(bytes_of(message)));

    auto sealed_there =
        nacl_box({"seal", encode_key(there), box_public_key(here), encode_base64(bytes_of(message))});
    // The script prints the nonce on the first line and the data on the second, the order in which
    // Sealed takes them.
    ASSERT_EQ(sealed_there.size(), 2u);
    auto opened = open_sealed(here, box_public_key(there), Sealed{sealed_there[0], sealed_there[1]});
    ASSERT_TRUE(opened.has_value()) << opened.error();
    EXPECT_EQ(text_of(*opened), message);

    // PyNaCl refuses a payload of ours changed by one bit, too.
    EXPECT_TRUE(nacl_box({"open", encode_key(there), box_public_key(here), sealed->nonce,
                          with_bit_flipped(sealed->data, 3)})
                    .empty());
}
