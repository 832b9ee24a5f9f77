/*
 * Pins the server fingerprint and the repository id to known hashes, then uses random keys to
 * check what must stay equal and what must differ. The fixed hashes catch a change in the hashed
 * text that comparisons alone would miss.
 */
#include "wire/fingerprints.hpp"

#include <gtest/gtest.h>

#include <numeric>

using namespace morvik::wire;

TEST(ServerFingerprint, HashesTheTwoKeyTextsInTheirOrder) {
    // sha256 of "box\nsign" and of "sign\nbox".
    EXPECT_EQ(server_fingerprint("box", "sign"),
              "sha256:7444882ea1b12487d59994a4a5fea69349d8e03db7c75ce99839c81237c15cf0");
    EXPECT_EQ(server_fingerprint("sign", "box"),
              "sha256:9779b645f5041d83829a6f4cdc0aad31233c9a5f782ecf76fd1892c19191bae2");
    BoxSecret a = generate_box_secret(), b = generate_box_secret();
    const std::string fingerprint = server_fingerprint(box_public_key(a), box_public_key(b));
    // The prefix sha256: takes 7 characters and the 32-byte hash 64 hex digits, 71 in all.
    EXPECT_EQ(fingerprint.size(), 71u);
    EXPECT_EQ(fingerprint, server_fingerprint(box_public_key(a), box_public_key(b)));
}

TEST(MakeRepoId, HashesTheSecretsKeyTextWithTheUrl) {
    BoxSecret secret;
    // Bytes 0, 1, 2 and so on make a repeatable secret, so the id can be written out below.
    std::iota(secret.bytes.begin(), secret.bytes.end(), std::uint8_t{0});
    // The first 16 bytes of sha256("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\n" + url).
    EXPECT_EQ(make_repo_id(secret, "git@example.com:me/repo.git"), "87422e7a0818e1a057b26a97f33a577b");
    BoxSecret other = generate_box_secret();
    EXPECT_NE(make_repo_id(other, "git@example.com:me/repo.git"),
              make_repo_id(secret, "git@example.com:me/repo.git"));
    EXPECT_EQ(make_repo_id(other, "https://h/r"), make_repo_id(other, "https://h/r"));
    // The URL is hashed as written: a final slash or a capital letter in the host gives another
    // id.
    EXPECT_NE(make_repo_id(other, "https://h/r"), make_repo_id(other, "https://h/r/"));
    EXPECT_NE(make_repo_id(other, "https://h/r"), make_repo_id(other, "https://H/r"));
}
