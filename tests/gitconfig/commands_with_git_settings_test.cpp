/*
 * Checks how stored git settings get into a command line shown as text. split_command_words finds
 * the words and their positions, setting_applies_to decides whether a key matters to a subcommand,
 * and commands_with_git_settings puts the matching settings behind the "git" word as "-c" options
 * and masks passwords. The fixture holds three repositories whose layers decide which options
 * appear.
 */
#include "gitconfig/commands_with_git_settings.hpp"

#include <gtest/gtest.h>

namespace morvik::gitconfig {
namespace {

GitSettings values_of(std::map<std::string, std::string> values) {
    return {std::move(values), {}, {}};
}

// Drops the positions, so that words can be compared with plain strings.
std::vector<std::string> texts_of(const std::vector<CommandWord>& words) {
    std::vector<std::string> texts;
    for (const auto& w : words) texts.push_back(w.text);
    return texts;
}

TEST(SplitCommandWords, QuotesOnlySingleQuotes) {
    // Single quotes group text and vanish, and '' still yields an empty word. Double quotes and
    // backslashes are ordinary characters, while a tab or a no-break space separates words like a
    // blank.
    auto words = split_command_words("git  commit -m 'two words' ''\t\"a b\" x\\ y\u00a0z");
    EXPECT_EQ(texts_of(words), (std::vector<std::string>{"git", "commit", "-m", "two words", "", "\"a", "b\"",
                                                         "x\\", "y", "z"}));
    EXPECT_EQ(words[1].start, 5u);
    // Positions refer to the line as typed, quotes included: 'two words' is 11 characters from 15,
    // so its exclusive end is 26.
    EXPECT_EQ(words[3].start, 15u);
    EXPECT_EQ(words[3].end, 26u);
    EXPECT_TRUE(split_command_words(" \t ").empty());
}

TEST(SettingAppliesTo, FollowsTheKeysFamily) {
    // The section is matched without regard to case, the subcommand exactly: "Merge" does not
    // match merge.ff. Settings under fetch also reach pull, but those under pull do not reach
    // merge.
    const struct {
        std::string key, subcommand;
        bool applies;
    } cases[] = {
        {"core.autocrlf", "checkout", true},
        {"CORE.filemode", "status", true},
        {"core.autocrlf", "fetch", false},
        {"url.x.insteadOf", "ls-remote", true},
        {"url.x.insteadOf", "commit", false},
        {"fetch.prune", "pull", true},
        {"fetch.prune", "push", false},
        {"lfs.storage", "lfs", true},
        {"pull.rebase", "pull", true},
        {"pull.rebase", "merge", false},
        {"merge.ff", "merge", true},
        {"Merge.ff", "Merge", false},
        {"nodot", "nodot", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " " + c.subcommand);
        EXPECT_EQ(setting_applies_to(c.key, c.subcommand), c.applies);
    }
}

class CommandsWithGitSettings : public ::testing::Test {
protected:
    CommandsWithGitSettings() {
        GitSettings repo_layer = values_of({{"fetch_prune", "true"}});
        repo_layer.raw = {{"pull.rebase", "true"}, {"core.excludesFile", "C:\\Users\\me\\ignore"}};
        repo_layer.lists = {{"trusted_folders", {ListMode::Add, {"/srv"}}}};
        // r1 and r2 name one folder, differing only in the trailing slash, with opposite values
        // for fetch_prune.
        library.repos = {{"r1", "/work/one", {GitSettings{}, repo_layer}},
                         {"r2", "/work/one/", {values_of({{"fetch_prune", "false"}})}},
                         {"r3", "/work/three", {}}};
    }
    std::string one(std::string_view id, const std::string& line) {
        return commands_with_git_settings("/data", library, id, {line}).front();
    }
    LibrarySettings library;
};

TEST_F(CommandsWithGitSettings, PutsTheSettingsBehindTheGitWord) {
    EXPECT_EQ(one("r1", "git fetch origin"), "git -c fetch.prune=true fetch origin");
    // The settings go ahead of the user's own options because git lets a later "-c" win over an
    // earlier one.
    EXPECT_EQ(one("r1", "git -C sub -c a=b fetch origin"),
              "git -c fetch.prune=true -C sub -c a=b fetch origin");
    EXPECT_EQ(one("r1", "git pull --ff-only"),
              "git -c fetch.prune=true -c 'core.excludesFile=C:\\Users\\me\\ignore' -c pull.rebase=true pull "
              "--ff-only");
    EXPECT_EQ(one("r1", "GIT_SSH_COMMAND='ssh -i k' git push origin main"),
              "GIT_SSH_COMMAND='ssh -i k' git push origin main");
    // With no subcommand there is nothing to match keys against, so the line stays as it is; in
    // the next one "-C" has no value.
    EXPECT_EQ(one("r1", "git"), "git");
    EXPECT_EQ(one("r1", "git -C"), "git -C");
    EXPECT_EQ(one("r1", "ls -la"), "ls -la");
    EXPECT_EQ(one("r1", "git merge main"), "git -c 'core.excludesFile=C:\\Users\\me\\ignore' merge main");
}

TEST_F(CommandsWithGitSettings, OneFolderUsesTheFirstRepositorysSettings) {
    // r2 asks for false, but r1 is listed first for the same folder, so its true is used.
    EXPECT_EQ(one("r2", "git fetch origin"), "git -c fetch.prune=true fetch origin");
    EXPECT_EQ(one("r3", "git fetch origin"), "git fetch origin");
    EXPECT_EQ(one("nope", "git fetch origin"), "git fetch origin");
}

TEST_F(CommandsWithGitSettings, NoLineShowsAPassword) {
    // The right side of the arrow becomes the url subsection and the left side its value. Its
    // password and the one in the typed address must both come out as ***.
    library.repos[2].layers = {
        GitSettings{{}, {{"url_rewrites", {ListMode::Add, {"https://h/ -> https://u:p@h/"}}}}, {}}};
    auto lines = commands_with_git_settings("/data", library, "r3",
                                            {"git fetch origin", "git clone https://me:TOKEN@h/x.git"});
    EXPECT_EQ(lines,
              (std::vector<std::string>{"git -c url.https://u:***@h/.insteadOf=https://h/ fetch origin",
                                        "git -c url.https://u:***@h/.insteadOf=https://h/ clone "
                                        "https://me:***@h/x.git"}));
    // Masking does not depend on finding the repository: the unknown id adds no options, yet the
    // token is hidden.
    EXPECT_EQ(
        commands_with_git_settings("/data", library, "none", {"git clone https://me:TOKEN@h/x.git"}).front(),
        "git clone https://me:***@h/x.git");
}

}  // namespace
}  // namespace morvik::gitconfig
