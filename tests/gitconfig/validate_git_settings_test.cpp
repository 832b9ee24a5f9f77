#include "gitconfig/validate_git_settings.hpp"

#include <gtest/gtest.h>

#include "gitconfig/raw_key_check.hpp"

namespace morvik::gitconfig {
namespace {

GitSettings values(std::map<std::string, std::string> v) {
    return {std::move(v), {}, {}};
}
GitSettings list(const std::string& name, std::vector<std::string> entries, ListMode mode = ListMode::Add) {
    return {{}, {{name, {mode, std::move(entries)}}}, {}};
}
GitSettings raw(std::map<std::string, std::string> r) {
    return {{}, {}, std::move(r)};
}

TEST(ValidateGitSettings, RefusesTheFirstFaultWithItsText) {
    const struct {
        std::string what;
        GitSettings layer;
        LayerLevel level;
        std::string error;
    } cases[] = {
        {"unknown value", values({{"colour", "x"}}), LayerLevel::Below, "unknown setting: colour"},
        {"unknown list", list("Ignore", {}), LayerLevel::Below, "unknown setting: Ignore"},
        {"choice case", values({{"autocrlf", "Input"}}), LayerLevel::Below,
         "autocrlf must be one of true, input, false"},
        {"safecrlf", values({{"safecrlf", "yes"}}), LayerLevel::Below,
         "safecrlf must be one of true, warn, false"},
        {"blank path", values({{"lfs_storage", "  \t"}}), LayerLevel::Below, "lfs_storage needs a path"},
        {"path of two lines", values({{"lfs_storage", "/a\n/b"}}), LayerLevel::Below,
         "lfs_storage must be one line"},
        {"list in values", values({{"ignore", "*.log"}}), LayerLevel::Below, "ignore is a list"},
        {"value in lists", list("autocrlf", {"true"}), LayerLevel::Below, "autocrlf is not a list"},
        {"trusted below", list("trusted_folders", {"/x"}), LayerLevel::Below,
         "trusted_folders is set at the Morvik level only"},
        {"entry of two lines", list("ignore", {"a\rb"}), LayerLevel::Below, "ignore must be one line"},
        {"rewrite without arrow", list("url_rewrites", {"old/ new/  "}), LayerLevel::Below,
         "a URL rewrite is “from -> to”: old/ new/"},
        {"rewrite without from", list("url_rewrites", {"  -> new/"}), LayerLevel::Below,
         "a URL rewrite is “from -> to”:   -> new/"},
        {"push rewrite without to", list("push_url_rewrites", {"old/ -> "}), LayerLevel::Below,
         "a URL rewrite is “from -> to”: old/ ->"},
        {"rewrite to a password", list("url_rewrites", {"https://host/ -> https://me:TOKEN@host/"}),
         LayerLevel::Below, "a URL rewrite can't hold a password: Morvik never stores credentials"},
        {"not a key", raw({{"core", "x"}}), LayerLevel::Below,
         "“core” is not a git key (section.key or section.subsection.key)"},
        {"name with a digit", raw({{" core.9x ", "x"}}), LayerLevel::Below,
         "“core.9x” is not a git key (section.key or section.subsection.key)"},
        {"user name", raw({{"user.name", "Me"}}), LayerLevel::Morvik,
         "user.name can't be set: identity belongs to the profile"},
        {"user email", raw({{"User.Email", "me@x"}}), LayerLevel::Morvik,
         "User.Email can't be set: identity belongs to the profile"},
        {"ssh command", raw({{"core.sshCommand", "ssh"}}), LayerLevel::Morvik,
         "core.sshCommand can't be set: Morvik does its own SSH"},
        {"rewrite as raw", raw({{"url.x.insteadOf", "y"}}), LayerLevel::Morvik,
         "url.x.insteadOf can't be set: use the URL rewrites setting"},
        {"raw value ending in a line feed", raw({{"pull.rebase", "true\n"}}), LayerLevel::Below,
         "pull.rebase must be one line"},
        {"raw value with a password", raw({{"http.proxy", "http://me:secret@proxy:8080"}}), LayerLevel::Below,
         "http.proxy can't hold a password: Morvik never stores credentials"},
        {"values before raw", GitSettings{{{"colour", "x"}}, {}, {{"user.name", "Me"}}}, LayerLevel::Below,
         "unknown setting: colour"},
        {"byte order of names", values({{"zz", "1"}, {"aa", "1"}}), LayerLevel::Below, "unknown setting: aa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto checked = validate_git_settings(c.layer, c.level);
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error(), c.error);
    }
}

TEST(ValidateGitSettings, AnswersTheCleanedCopy) {
    GitSettings layer;
    layer.values = {{"autocrlf", " input "}, {"lfs_storage", "/data/lfs\n"}};
    layer.lists = {{"ignore", {ListMode::Add, {"  *.log  ", "   ", "build/\n"}}},
                   {"attributes", {ListMode::Replace, {" ", "\t"}}},
                   {"url_rewrites", {ListMode::Add, {"a -> b -> c"}}},
                   {"trusted_folders", {ListMode::Add, {"/srv/shared"}}}};
    layer.raw = {{" merge.conflictStyle ", " diff3 "}, {"url.insteadOf", "x"}};
    auto checked = validate_git_settings(layer, LayerLevel::Morvik);
    ASSERT_TRUE(checked.has_value()) << checked.error();
    EXPECT_EQ(checked->values,
              (std::map<std::string, std::string>{{"autocrlf", "input"}, {"lfs_storage", "/data/lfs"}}));
    EXPECT_EQ(checked->lists.at("ignore"), (ListValue{ListMode::Add, {"  *.log", "build/"}}));
    EXPECT_EQ(checked->lists.at("attributes"), (ListValue{ListMode::Replace, {}}));
    EXPECT_EQ(checked->lists.at("url_rewrites").entries, std::vector<std::string>{"a -> b -> c"});
    EXPECT_EQ(checked->raw,
              (std::map<std::string, std::string>{{"merge.conflictStyle", "diff3"}, {"url.insteadOf", "x"}}));
}

TEST(ValidateGitSettings, KeysThatTrimAlikeKeepTheLaterOne) {
    auto checked =
        validate_git_settings(raw({{" pull.rebase", "a"}, {"pull.rebase", "b"}}), LayerLevel::Below);
    ASSERT_TRUE(checked.has_value()) << checked.error();
    EXPECT_EQ(checked->raw, (std::map<std::string, std::string>{{"pull.rebase", "b"}}));
}

TEST(CheckRawKey, MatchesSectionsSubsectionsAndNames) {
    const struct {
        std::string key, error;
    } refused[] = {
        {"include.path", "include.path can't be set: it reads files from elsewhere again"},
        {"includeIf.gitdir:~/w/.path",
         "includeIf.gitdir:~/w/.path can't be set: it reads files from elsewhere again"},
        {"credential.https://x.helper",
         "credential.https://x.helper can't be set: Morvik never stores credentials"},
        {"http.https://x/.extraHeader",
         "http.https://x/.extraHeader can't be set: Morvik never stores credentials"},
        {"core.hooksPath", "core.hooksPath can't be set: hooks don't run in Morvik"},
        {"safe.directory", "safe.directory can't be set: use Trusted folders, at the Morvik level"},
        {"url.https://me:TOKEN@host/.pushInsteadOf",
         "url.https://me:***@host/.pushInsteadOf can't be set: use the URL rewrites for push setting"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.key);
        auto checked = check_raw_key(c.key);
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error(), c.error);
    }
    for (const char* key : {"url.insteadOf", "core.x.bare", "http.proxy", "merge.ff"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(check_raw_key(key).has_value());
    }
}

}  // namespace
}  // namespace morvik::gitconfig
