// Local addresses read as git reads them: which name a folder on this machine, and which folder.
#include "network/local_source.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

TEST(LocalAddress, ReadsThePathAsGitDoes) {
    const struct {
        std::string url;
        std::optional<std::string> path;
    } cases[] = {
        {"/srv/project.git", "/srv/project.git"},
        {"../project", "../project"},
        {"./a:b", "./a:b"},          // a "/" before the ":" is a path
        {"100%20x/y", "100%20x/y"},  // a plain path is taken as written
        {"file:///srv/sp%20ace/p%2Egit", "/srv/sp ace/p.git"},
        {"file://localhost/srv/project.git", "/srv/project.git"},
        {"file://elsewhere/srv/project.git", "/srv/project.git"},  // git passes over the host
        {"file:///srv/100%zz", "/srv/100%zz"},                     // no escape, kept
        {"file://localhost", std::nullopt},
        {"host:project.git", std::nullopt},
        {"ssh://host/project.git", std::nullopt},
        {"https://host/project.git", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto path = network::local_address_path(c.url);
        EXPECT_EQ(path ? std::optional{path->string()} : std::nullopt, c.path);
    }
}

// The suffixes git tries: a work tree's ".git", the folder itself, then ".git" after the name.
TEST(LocalAddress, FindsTheRepositoryWhereGitFindsIt) {
    TempDir dir;
    run_git(dir.path(), {"init", "-q", "--bare", "project.git"});
    TempRepo work = TempRepo::with_commits(1);
    for (const std::string& url : {(dir / "project").string(), (dir / "project.git").string(),
                                   "file://" + (dir / "project").string(), work.path_text()}) {
        SCOPED_TRACE(url);
        auto found = network::open_local_repository(url);
        ASSERT_TRUE(found.has_value());
        EXPECT_NO_THROW(run_git(dir.path(), {"ls-remote", url}));  // git reaches it too
        EXPECT_NO_THROW(run_git(dir.path(), {"ls-remote", found->folder.string()}));
    }
    EXPECT_FALSE(network::open_local_repository((dir / "nothing").string()).has_value());
}

}  // namespace
}  // namespace morvik::test
