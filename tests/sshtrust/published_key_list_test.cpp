/*
 * Feeds literal page text to two readers that turn it into type-and-key pairs, and an in-memory
 * store to the lookup that picks the address to fetch. One reader takes known-hosts style lines
 * and filters them by host name. The other takes a JSON document without host names and gives
 * either entries or an error text. Entries that cannot be used are dropped without an error, while
 * a document of the wrong shape is refused as a whole.
 */
#include "sshtrust/published_key_list.hpp"

#include <gtest/gtest.h>

#include "sshtrust/published_keys_url.hpp"

namespace morvik::sshtrust {
namespace {

using Entries = std::vector<PublishedKeyEntry>;

// A line that starts with a key type needs no host and is kept for whichever host is asked for.
// Otherwise the first word is a comma-separated list of names, compared as plain text: hashed
// names and wildcards match nothing, and `[git.example` counts although its bracket is not closed.
TEST(ReadKeyLines, KeepsKeyLinesAndLinesNamingTheHost) {
    const std::string page =
        "# keys of git.example\n"
        "\n"
        "ssh-ed25519 AAAAed first\n"
        "   ecdsa-sha2-nistp256   AAAAec  \r\n"
        "other.example ssh-rsa AAAAother\n"
        "git.example,[git.example]:2222 ssh-rsa AAAArsa comment\n"
        "[git.example]:2222 sk-ssh-ed25519@openssh.com AAAAsk\n"
        "[git.example ssh-dss AAAAdss\n"
        "|1|hashed= ssh-rsa AAAAhashed\n"
        "git.* ssh-rsa AAAAwild\n"
        "git.example not-a-type AAAAx\n"
        "git.example ssh-rsa\n"
        "ssh-ed25519\n"
        "ssh- AAAAshort";
    // Entries come back in page order. Trailing words such as `first` and the carriage return are
    // gone, and the last line counts without a newline after it.
    EXPECT_EQ(read_key_lines(page, "git.example"), (Entries{{"ssh-ed25519", "AAAAed"},
                                                            {"ecdsa-sha2-nistp256", "AAAAec"},
                                                            {"ssh-rsa", "AAAArsa"},
                                                            {"sk-ssh-ed25519@openssh.com", "AAAAsk"},
                                                            {"ssh-dss", "AAAAdss"},
                                                            {"ssh-", "AAAAshort"}}));
}

TEST(ReadKeyLines, APlainAndABracketedNameBothName) {
    const std::string page = "alpha.example,[beta.example]:22 ssh-ed25519 AAAAboth\n";
    EXPECT_EQ(read_key_lines(page, "alpha.example"), (Entries{{"ssh-ed25519", "AAAAboth"}}));
    EXPECT_EQ(read_key_lines(page, "beta.example"), (Entries{{"ssh-ed25519", "AAAAboth"}}));
    // Names are compared with case, so a capital letter gives an empty list, not an error.
    EXPECT_EQ(read_key_lines(page, "Alpha.example"), Entries{});
}

TEST(IsKeyTypeWord, NeedsAKnownPrefixAndLength) {
    // The bare prefix is long enough: `ssh-` passes with four characters while `ssh` fails with
    // three. Upper case does not match.
    const struct {
        std::string word;
        bool is_type;
    } cases[] = {{"ssh-", true},        {"ssh", false},
                 {"ecdsa-sha2-", true}, {"ecdsa-sha2", false},
                 {"sk-", true},         {"sk", false},
                 {"SSH-RSA", false},    {"rsa", false},
                 {"ssh-ed25519", true}, {"ecdsa-sha2-nistp256", true}};
    for (const auto& c : cases) EXPECT_EQ(is_key_type_word(c.word), c.is_type) << c.word;
}

TEST(ReadMetaKeys, TakesTheTypeAndKeyOfEachText) {
    // The third text has a type but no key and the fourth an unknown type, so two of the four
    // remain. The space after the closing brace is accepted, unlike the `x` in the next test.
    auto keys = read_meta_keys(
        R"({"verifiable_password_authentication": false, "ssh_keys": ["ssh-ed25519 AAAAed", "ecdsa-sha2-nistp256 AAAAec extra", "ssh-rsa", "nonsense AAAA"]} )");
    ASSERT_TRUE(keys.has_value()) << keys.error();
    EXPECT_EQ(*keys, (Entries{{"ssh-ed25519", "AAAAed"}, {"ecdsa-sha2-nistp256", "AAAAec"}}));
}

TEST(ReadMetaKeys, RefusesADocumentThatIsNotMeta) {
    const struct {
        // Columns count from 1 and are part of the expected text. `{"hooks": []}` has 13
        // characters, so the missing field is noticed at its closing brace; the stray `x` is
        // character 18.
        std::string text, error;
    } cases[] = {
        {R"({"hooks": []})", "GitHub's list is unreadable (missing field `ssh_keys` at line 1 column 13)"},
        {R"([["ssh-ed25519 AAAA"]])",
         "GitHub's list is unreadable (invalid type: sequence, expected struct Meta)"},
        {R"({"ssh_keys": []} x)", "GitHub's list is unreadable (trailing characters at line 1 column 18)"},
        {"<html>", "GitHub's list is unreadable (expected value at line 1 column 1)"},
    };
    for (const auto& c : cases) {
        auto keys = read_meta_keys(c.text);
        ASSERT_FALSE(keys.has_value()) << c.text;
        EXPECT_EQ(keys.error(), c.error);
    }
}

TEST(PublishedKeysUrl, TheHostsOwnAddressBeatsTheBuiltInOne) {
    KnownHosts store;
    EXPECT_EQ(published_keys_url(store, "github.com"), "https://api.github.com/meta");
    EXPECT_EQ(published_keys_url(store, "ssh.github.com"), "https://api.github.com/meta");
    EXPECT_EQ(published_keys_url(store, "[ssh.github.com]:443"), "https://api.github.com/meta");
    EXPECT_EQ(published_keys_url(store, "GitHub.com"), std::nullopt);
    EXPECT_EQ(published_keys_url(store, "git.example"), std::nullopt);
    store.hosts["github.com"].published = "https://mirror.example/keys";
    // A stored host without an address of its own gives the same answer as an unknown host.
    store.hosts["git.example"] = Host{};
    EXPECT_EQ(published_keys_url(store, "github.com"), "https://mirror.example/keys");
    EXPECT_EQ(published_keys_url(store, "git.example"), std::nullopt);
}

}  // namespace
}  // namespace morvik::sshtrust
