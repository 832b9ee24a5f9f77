// A clean filter other than Git LFS, which the program does not run: what git would store
// filtered is refused, and nothing changes; a filter git itself would not run changes nothing.
#include "git/foreign_filter.hpp"

#include <gtest/gtest.h>

#include "git/stage.hpp"
#include "git/stash.hpp"
#include "support/replay.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::repo_state;
using test::TempRepo;

// "*.up" goes through the filter "upper"; secret.up is committed, then changed, and new.up is new.
TempRepo filtered_repo(const std::vector<std::string>& filter_config) {
    auto repo = TempRepo::with_commits(1);
    repo.write(".gitattributes", "*.up filter=upper\n");
    repo.write("secret.up", "committed\n");
    repo.commit_all("filtered files");
    for (std::size_t i = 0; i + 1 < filter_config.size(); i += 2)
        repo.git({"config", filter_config[i], filter_config[i + 1]});
    repo.write("secret.up", "changed secret\n");
    repo.write("new.up", "new secret\n");
    return repo;
}

TEST(ForeignFilter, StageAndStashRefuseAPathGitWouldFilter) {
    for (const char* key : {"filter.upper.clean", "filter.upper.process"}) {
        SCOPED_TRACE(key);
        auto repo = filtered_repo({key, "tr a-z A-Z"});
        const std::string before = repo_state(repo.path());
        const struct {
            std::string name;
            std::function<Result<equiv::Outcome>()> run;
            std::string path;
        } cases[] = {
            {"stage",
             [&] {
                 return stage(repo.path_text(), {"file1.txt", "new.up"}, no_clean_filter());
             },
             "new.up"},
            {"stash",
             [&] { return stash(repo.path_text(), "", StashUntracked::Left, "Ada", "ada@example.com"); },
             "secret.up"},
            {"stash with untracked files",
             [&] { return stash(repo.path_text(), "", StashUntracked::Included, "Ada", "ada@example.com"); },
             "new.up"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            repo.write("file1.txt", "plain change\n");
            auto done = c.run();
            ASSERT_FALSE(done.has_value());
            EXPECT_EQ(done.error(),
                      c.path + " uses the filter 'upper', which Morvik does not run: stage it with git");
            repo.git({"checkout", "--", "file1.txt"});
            EXPECT_EQ(repo_state(repo.path()), before);
        }
    }
}

// An attribute naming a filter that has no command stores the bytes as they are, in git too.
TEST(ForeignFilter, AFilterWithoutACommandIsNoFilter) {
    auto repo = filtered_repo({"filter.upper.smudge", "cat"});
    test::ReplayCopy copy(repo.path());
    auto staged = stage(repo.path_text(), {"new.up", "secret.up"}, no_clean_filter());
    ASSERT_TRUE(staged.has_value()) << staged.error();
    EXPECT_EQ(copy.replay(staged->commands), repo_state(repo.path()));
    EXPECT_EQ(repo.git({"show", ":new.up"}), "new secret\n");
}

}  // namespace
}  // namespace morvik::git
