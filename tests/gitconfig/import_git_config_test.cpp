#include "gitconfig/import_git_config.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace morvik::gitconfig {
namespace {

using test::write_file;

class ImportGitConfig : public ::testing::Test {
protected:
    // The user's files under `home`, the XDG folder left to its default.
    GitConfigImport import_with(const std::string& gitconfig, const std::string& xdg_config = "") {
        if (!gitconfig.empty()) write_file(home.path() / ".gitconfig", gitconfig);
        if (!xdg_config.empty()) write_file(xdg_git() / "config", xdg_config);
        return import_git_config({std::nullopt, home.path().string(), std::nullopt});
    }
    std::filesystem::path xdg_git() const { return home.path() / ".config" / "git"; }

    test::TempDir home;
};

TEST_F(ImportGitConfig, WithoutAnyFolderThereIsNothing) {
    EXPECT_EQ(import_git_config({}), GitConfigImport{});
    EXPECT_EQ(json::write_json(GitConfigImport{}, json::Layout::Compact),
              R"({"read":[],"values":[],"lists":[],"raw":[],"refused":[]})");
}

TEST_F(ImportGitConfig, ProposesSettingsRawLinesAndRefusals) {
    auto proposal = import_with(
        "[core]\n\tautocrlf = Input\n\tsafecrlf = yes\n[lfs]\n\tstorage = /Data/LFS\n"
        "[url \"to/\"]\n\tinsteadOf = from/\n[url \"git@host:\"]\n\tpushInsteadOf = https://host/\n"
        "[safe]\n\tdirectory = /srv/Shared\n[include]\n\tpath = other\n[user]\n\tname = Me\n"
        "[merge]\n\tff = only\n[pull]\n\trebase = true\n[Pull]\n\tRebase = false\n",
        "[fetch]\n\tprune = true\n");
    auto home_file = (home.path() / ".gitconfig").string();
    EXPECT_EQ(proposal.read, (std::vector<std::string>{(xdg_git() / "config").string(), home_file}));
    EXPECT_EQ(proposal.values,
              (std::vector<TextPair>{
                  {"fetch_prune", "true"}, {"autocrlf", "input"}, {"lfs_storage", "/Data/LFS"}}));
    EXPECT_EQ(proposal.lists, (std::vector<NamedList>{{"url_rewrites", {"from/ -> to/"}},
                                                      {"push_url_rewrites", {"https://host/ -> git@host:"}},
                                                      {"trusted_folders", {"/srv/Shared"}}}));
    EXPECT_EQ(proposal.raw, (std::vector<TextPair>{{"merge.ff", "only"}, {"pull.rebase", "false"}}));
    EXPECT_EQ(proposal.refused,
              (std::vector<TextPair>{
                  {"core.safecrlf", "“yes” isn't one of true, warn, false"},
                  {"include.path", "include.path can't be set: it reads files from elsewhere again"},
                  {"user.name", "user.name can't be set: identity belongs to the profile"}}));
}

TEST_F(ImportGitConfig, TheLaterFileWins) {
    auto proposal = import_with("[fetch]\n\tprune = false\n", "[fetch]\n\tprune = true\n");
    EXPECT_EQ(proposal.values, (std::vector<TextPair>{{"fetch_prune", "false"}}));
}

TEST_F(ImportGitConfig, PasswordsAreFlaggedNeverProposed) {
    auto proposal = import_with(
        "[url \"https://me:TOKEN@host/\"]\n\tinsteadOf = https://host/\n[http]\n\tproxy = "
        "http://me:pw@proxy:3128\n"
        "[url \"https://host/\"]\n\tfoo = https://x:y@z/\n");
    EXPECT_TRUE(proposal.lists.empty());
    EXPECT_TRUE(proposal.raw.empty());
    const std::string reason = " can't hold a password: Morvik never stores credentials";
    EXPECT_EQ(proposal.refused,
              (std::vector<TextPair>{
                  {"url.https://me:***@host/.insteadof", "url.https://me:***@host/.insteadof" + reason},
                  {"http.proxy", "http.proxy" + reason},
                  {"url.https://host/.foo", "url.https://host/.foo" + reason}}));
}

TEST_F(ImportGitConfig, ReadsThePatternFiles) {
    write_file(home.path() / "my-ignore", "*.log\n\n   \n# a comment\r\nbuild/");
    write_file(xdg_git() / "attributes", "*.png binary\n");
    auto proposal = import_with("[core]\n\texcludesFile = ~/my-ignore\n");
    EXPECT_EQ(proposal.read, (std::vector<std::string>{(home.path() / ".gitconfig").string(),
                                                       (home.path() / "my-ignore").string(),
                                                       (xdg_git() / "attributes").string()}));
    EXPECT_EQ(proposal.lists, (std::vector<NamedList>{{"ignore", {"*.log", "# a comment", "build/"}},
                                                      {"attributes", {"*.png binary"}}}));
}

TEST_F(ImportGitConfig, TheXdgIgnoreFileIsTheDefault) {
    write_file(xdg_git() / "ignore", "*.swp\n");
    EXPECT_EQ(import_with("").lists, (std::vector<NamedList>{{"ignore", {"*.swp"}}}));
    std::filesystem::remove(xdg_git() / "ignore");
    EXPECT_TRUE(import_with("").lists.empty());
}

TEST_F(ImportGitConfig, UserProfileComesBeforeHome) {
    test::TempDir profile;
    write_file(profile.path() / ".gitconfig", "[merge]\n\tff = only\n");
    write_file(home.path() / ".gitconfig", "[merge]\n\tff = false\n");
    auto proposal = import_git_config({profile.path().string(), home.path().string(), std::nullopt});
    EXPECT_EQ(proposal.raw, (std::vector<TextPair>{{"merge.ff", "only"}}));
}

}  // namespace
}  // namespace morvik::gitconfig
