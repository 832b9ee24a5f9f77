#include "network/remote_checks.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace morvik::network {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

const std::string id_a(40, 'a');
const std::string id_b(40, 'b');

RemoteChecks sample() {
    RemoteChecks checks;
    put_remote_check(checks, "/srv/app", "origin", {1700000000, {{"feature", id_a}}, std::nullopt});
    put_remote_check(checks, "/srv/app", "backup",
                     {1700000001, {}, std::map<std::string, std::string>{{"v1", id_b}}});
    put_remote_check(checks, "/srv/empty", "origin", {0, {}, std::map<std::string, std::string>{}});
    return checks;
}

const char* sample_text = R"({
  "repos": {
    "/srv/app": {
      "backup": {
        "checked_at": 1700000001,
        "missing": {},
        "tags": {
          "v1": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"
        }
      },
      "origin": {
        "checked_at": 1700000000,
        "missing": {
          "feature": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        },
        "tags": null
      }
    },
    "/srv/empty": {
      "origin": {
        "checked_at": 0,
        "missing": {},
        "tags": {}
      }
    }
  }
})";

TEST(RemoteChecksFile, IsWrittenWholeAndReadBack) {
    TempDir dir;
    auto path = dir / "remote-checks.json";
    ASSERT_TRUE(save_remote_checks(sample(), path).has_value());
    EXPECT_EQ(read_file(path), sample_text);
    auto loaded = load_remote_checks(path);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_EQ(*loaded, sample());
    EXPECT_EQ(loaded->repos.at("/srv/app").at("origin").tags, std::nullopt);
}

TEST(RemoteChecksFile, AMissingFileHoldsNoChecks) {
    TempDir dir;
    auto loaded = load_remote_checks(dir / "remote-checks.json");
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_TRUE(loaded->repos.empty());
}

TEST(RemoteChecksFile, ReadsStrictly) {
    const struct {
        std::string text, cause;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{}", "missing field `repos` at line 1 column 2"},
        {R"({"repos": {"/r": {"o": {"missing": {}}}}})", "missing field `checked_at` at line 1 column 38"},
        {R"({"repos": {"/r": {"o": {"checked_at": 1}}}})", "missing field `missing` at line 1 column 40"},
        {R"({"repos": {"/r": {"o": {"checked_at": -1, "missing": {}}}}})",
         "invalid value: integer `-1`, expected u64 at line 1 column 40"},
        {R"({"repos": {"/r": {}, "/r": {}}})", "duplicate field `/r` at line 1 column 25"},
        {R"({"repos": {"/r": {"o": {"checked_at": 1, "missing": {"x": "1", "x": "2"}}}}})",
         "duplicate field `x` at line 1 column 66"},
        {R"({"repos": {"/r": {"o": {"checked_at": 1, "checked_at": 2, "missing": {}}}}})",
         "duplicate field `checked_at` at line 1 column 53"},
        {R"({"repos": {}} x)", "trailing characters at line 1 column 15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_remote_checks(c.text);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), c.cause);
    }
}

TEST(RemoteChecksFile, SkipsUnknownKeysAndTakesMissingTagsAsAbsent) {
    auto parsed = parse_remote_checks(
        R"({"version": 3, "repos": {"/r": {"o": {"checked_at": 5, "missing": {}, "extra": [1]}}}} )");
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->repos.at("/r").at("o"), (RemoteCheck{5, {}, std::nullopt}));
}

TEST(RemoteChecksFile, NamesTheFileThatDoesNotParseAndPassesReadingErrorsOn) {
    TempDir dir;
    auto path = dir / "remote-checks.json";
    write_file(path, "");
    EXPECT_EQ(load_remote_checks(path).error(),
              path.string() + " is corrupt: EOF while parsing a value at line 1 column 0");
    write_file(path, "{\"repos\": {\"\xff\": {}}}");
    EXPECT_EQ(load_remote_checks(path).error(), "stream did not contain valid UTF-8");
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(load_remote_checks(path).error(), "Is a directory (os error 21)");
}

TEST(RemoteChecks, PutReplacesARecordWholeAndFindUsesThePathTextExactly) {
    RemoteChecks checks = sample();
    put_remote_check(checks, "/srv/app", "origin", {9, {}, std::nullopt});
    EXPECT_EQ(checks.repos.at("/srv/app").at("origin"), (RemoteCheck{9, {}, std::nullopt}));
    EXPECT_EQ(checks.repos.at("/srv/app").size(), 2u);
    ASSERT_NE(find_remote_check(checks, "/srv/app"), nullptr);
    EXPECT_EQ(find_remote_check(checks, "/srv/app")->size(), 2u);
    EXPECT_EQ(find_remote_check(checks, "/srv/app/"), nullptr);
}

}  // namespace
}  // namespace morvik::network
