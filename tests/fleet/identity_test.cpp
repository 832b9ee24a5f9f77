#include "fleet/identity.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/logging.hpp"
#include "support/temp_dir.hpp"

using namespace morvik;
using namespace morvik::fleet;
using morvik::test::read_file;
using morvik::test::TempDir;
using morvik::test::write_file;

namespace {

mode_t mode_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

Identity sample(std::string machine = "laptop") {
    return new_identity("zhq://h#sha256:ab", "wss://h", "sha256:ab", "Ym94", "c2lnbg==", std::move(machine),
                        wire::generate_box_secret());
}

// Logging goes to standard output once configured; the warnings are read from there.
std::string warnings_while(const TempDir& dir, const std::function<void()>& body) {
    EXPECT_TRUE(configure_logging(dir / "logs").has_value());
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(SaveIdentity, WritesThePrettyRecordForTheUserAlone) {
    TempDir dir;
    const auto path = dir / "fleet.json";
    wire::BoxSecret secret = wire::generate_box_secret();
    const Identity identity = new_identity("zhq+ws://127.0.0.1:9#sha256:ab", "ws://127.0.0.1:9", "sha256:ab",
                                           "Ym94", "c2lnbg==", "laptop", secret);
    ASSERT_TRUE(save_identity(identity, path).has_value());
    EXPECT_EQ(read_file(path),
              "{\n  \"join_string\": \"zhq+ws://127.0.0.1:9#sha256:ab\",\n  \"url\": \"ws://127.0.0.1:9\",\n"
              "  \"fingerprint\": \"sha256:ab\",\n  \"server_box\": \"Ym94\",\n"
              "  \"server_sign\": \"c2lnbg==\",\n  \"machine\": \"laptop\",\n  \"box_secret\": \"" +
                  wire::encode_key(secret) + "\"\n}");
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_EQ(load_identity(path), identity);
    EXPECT_EQ(identity_box_secret(*load_identity(path))->bytes, secret.bytes);

    // A second save replaces the record and leaves no temporary file; one left by a failed save
    // with a wider mode is narrowed before the secret goes into it.
    write_file(dir / "fleet.json.tmp", "old");
    ::chmod((dir / "fleet.json.tmp").c_str(), 0644);
    const Identity second = sample("desk");
    ASSERT_TRUE(save_identity(second, path).has_value());
    EXPECT_EQ(load_identity(path), second);
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_FALSE(std::filesystem::exists(dir / "fleet.json.tmp"));
}

TEST(SaveIdentity, NamesThePathThatFailed) {
    TempDir dir;
    auto missing = save_identity(sample(), dir / "no" / "fleet.json");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(),
              (dir / "no" / "fleet.json.tmp").string() + ": No such file or directory (os error 2)");

    std::filesystem::create_directories(dir / "fleet.json" / "inside");
    auto renamed = save_identity(sample(), dir / "fleet.json");
    ASSERT_FALSE(renamed.has_value());
    EXPECT_EQ(renamed.error(), (dir / "fleet.json").string() + ": Is a directory (os error 21)");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "fleet.json"));
}

TEST(LoadIdentity, IsNoneSilentlyWithoutAFileAndWithAWarningForABadOne) {
    TempDir dir;
    const auto path = dir / "fleet.json";
    EXPECT_EQ(warnings_while(dir, [&] { EXPECT_EQ(load_identity(path), std::nullopt); }), "");

    const std::string all =
        R"("join_string":"j","url":"u","fingerprint":"f","server_box":"b","server_sign":"s",)"
        R"("machine":"m","box_secret":"AAAA")";
    const struct {
        std::string text, cause;
    } bad[] = {
        {"{}", "missing field `join_string` at line 1 column 2"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{" + all + R"(,"url":"v"})", "duplicate field `url` at line 1 column 121"},
        {"{" + all + "} x", "trailing characters at line 1 column 118"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        write_file(path, c.text);
        std::string log = warnings_while(dir, [&] { EXPECT_EQ(load_identity(path), std::nullopt); });
        EXPECT_NE(log.find("[morvik_lib::fleet::identity][WARN] " + path.string() + " is unreadable (" +
                           c.cause + "): this machine is in no fleet\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(read_file(path), c.text);
    }

    // Keys in any order, unknown ones skipped; a secret of the wrong length loads and fails on use.
    write_file(path, R"({"extra":[1],"box_secret":"AAAA","machine":"m","server_sign":"s","server_box":"b",)"
                     R"("fingerprint":"f","url":"u","join_string":"j"})");
    auto loaded = load_identity(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, (Identity{"j", "u", "f", "b", "s", "m", "AAAA"}));
    EXPECT_EQ(identity_box_secret(*loaded).error(), "secret key is not 32 bytes");
}
