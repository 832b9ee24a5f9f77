#include "gitconfig/merge_git_settings.hpp"

#include <gtest/gtest.h>

namespace morvik::gitconfig {
namespace {

MergedGitSettings merge(std::vector<GitSettings> layers) {
    layers.insert(layers.begin(), base_git_settings());
    return merge_git_settings(layers);
}

GitSettings with_values(std::map<std::string, std::string> values) {
    return {std::move(values), {}, {}};
}
GitSettings with_list(const std::string& name, ListMode mode, std::vector<std::string> entries) {
    return {{}, {{name, {mode, std::move(entries)}}}, {}};
}
GitSettings with_raw(std::map<std::string, std::string> raw) {
    return {{}, {}, std::move(raw)};
}

TEST(MergeGitSettings, NothingAnywhereMergesToTheEmptyBaseOfThisPlatform) {
    EXPECT_EQ(merge({GitSettings{}}), MergedGitSettings{});
    EXPECT_TRUE(base_git_settings().empty());
}

TEST(MergeGitSettings, TheNearestValueWins) {
    auto profile = with_values({{"autocrlf", "false"}, {"fetch_prune", "true"}});
    EXPECT_EQ(merge({GitSettings{}, profile}).values,
              (std::map<std::string, std::string>{{"autocrlf", "false"}, {"fetch_prune", "true"}}));
    EXPECT_EQ(merge({GitSettings{}, profile, with_values({{"autocrlf", "input"}})}).values.at("autocrlf"),
              "input");
}

TEST(MergeGitSettings, ListsAddAndReplace) {
    auto merged = merge({with_list("url_rewrites", ListMode::Replace, {"B"}),
                         with_list("url_rewrites", ListMode::Add, {"C"}),
                         with_list("url_rewrites", ListMode::Add, {"B"})});
    EXPECT_EQ(merged.lists.at("url_rewrites"), (std::vector<std::string>{"B", "C", "B"}));

    merged =
        merge({with_list("ignore", ListMode::Add, {"*.log"}), with_list("ignore", ListMode::Replace, {})});
    EXPECT_FALSE(merged.lists.contains("ignore"));
    EXPECT_TRUE(merge({with_list("ignore", ListMode::Add, {})}).lists.empty());
}

TEST(MergeGitSettings, RawEntriesReplaceTheSameGitKey) {
    auto merged = merge({with_raw({{"core.autoCRLF", "input"}}), with_raw({{"CORE.AUTOCRLF", "false"}})});
    EXPECT_EQ(merged.raw, (std::map<std::string, std::string>{{"CORE.AUTOCRLF", "false"}}));

    merged = merge({with_raw({{"url.Old.insteadOf", "a"}}), with_raw({{"url.old.insteadOf", "b"}})});
    EXPECT_EQ(merged.raw.size(), 2u);
    merged = merge({with_raw({{"url.x.insteadof", "a"}}), with_raw({{"URL.x.INSTEADOF", "b"}})});
    EXPECT_EQ(merged.raw, (std::map<std::string, std::string>{{"URL.x.INSTEADOF", "b"}}));
}

TEST(MergeGitSettings, UnknownNamesPassThrough) {
    auto merged = merge({with_values({{"no_such_setting", "1"}})});
    EXPECT_EQ(merged.values.at("no_such_setting"), "1");
}

}  // namespace
}  // namespace morvik::gitconfig
