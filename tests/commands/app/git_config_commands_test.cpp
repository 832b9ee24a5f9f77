#include "commands/app/git_config_commands.hpp"

#include <gtest/gtest.h>

#include "commands/table/command_table.hpp"
#include "git/opening/generated_config.hpp"
#include "gitconfig/generated_config_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::commands {
namespace {

TEST(GitConfigCommands, AreRowsOfTheTable) {
    for (const char* name : {"generated_git_config", "import_git_config_preview", "repository_own_config"}) {
        SCOPED_TRACE(name);
        const Command* row = find_command(name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->path, Path::Sync);
    }
}

TEST(GitConfigCommands, PreviewTheFilesOfTheDataFolder) {
    test::TempDir data;
    app::AppState state;
    state.library_path = data.path() / "library.json";
    EXPECT_EQ(generated_git_config(state, std::nullopt), "");
    ASSERT_TRUE(gitconfig::apply_git_settings(data.path(), {}).has_value());
    auto file = data.path() / "git-config" / "morvik.gitconfig";
    EXPECT_EQ(generated_git_config(state, std::nullopt),
              "# " + file.string() + "\n" + test::read_file(file) + "\n\n");
    EXPECT_EQ(generated_git_config(state, "../x"), "");
    git::replace_generated_config(std::nullopt);
}

TEST(GitConfigCommands, ListARepositorysOwnEntries) {
    auto repo = test::TempRepo::empty();
    repo.git({"config", "merge.ff", "only"});
    auto entries = repository_own_config(repo.path_text());
    ASSERT_TRUE(entries.has_value()) << entries.error();
    EXPECT_EQ(entries->back(), (gitconfig::OwnConfigEntry{"merge.ff", "only", false}));
    EXPECT_TRUE(repository_own_config("").error().starts_with("could not open : "));
}

}  // namespace
}  // namespace morvik::commands
