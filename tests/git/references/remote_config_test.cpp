// Remote names and fetch addresses read from the configuration, against git's own answers.
#include "git/references/remote_config.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "git/opening/open_repo.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

// The newline that ends git's output adds no empty entry, and empty text gives no entries.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in{text};
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(RemoteConfig, ListsRemotesAndRewritesTheirAddressesAsGitDoes) {
    auto repo = test::TempRepo::with_commits(1);
    repo.git({"remote", "add", "origin", "git@code.example:team/app.git"});
    repo.git({"remote", "add", "Mirror.Two", "https://old.example/x/y.git"});
    repo.git({"remote", "add", "backup", "/srv/backup.git"});
    // A remote with nothing but a push address: git lists its name, but it has no address to fetch
    // from.
    repo.git({"config", "remote.pushonly.pushurl", "ssh://push.example/p.git"});
    repo.git({"config", "--add", "url.ssh://new.example/.insteadOf", "https://old.example/"});
    // Both prefixes match the address of Mirror.Two. The longer one must win and is replaced
    // whole, so its x/ goes too and y.git is what remains.
    repo.git({"config", "--add", "url.ssh://longer.example/.insteadOf", "https://old.example/x/"});
    // Applies to pushing only, so the fetch address of origin must stay as it was added.
    repo.git({"config", "--add", "url.ssh://push-only.example/.pushInsteadOf", "git@code.example:"});

    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened.has_value()) << opened.error();
    auto names = remote_names(opened->get());
    ASSERT_TRUE(names.has_value()) << names.error();
    EXPECT_EQ(*names, lines(repo.git({"remote"})));

    auto urls = remote_fetch_urls(opened->get());
    ASSERT_TRUE(urls.has_value()) << urls.error();
    std::vector<std::string> expected;
    for (const auto& name : *names)
        if (name != "pushonly") expected.push_back(lines(repo.git({"ls-remote", "--get-url", name})).at(0));
    EXPECT_EQ(*urls, expected);
    // Names are in byte order, where the capital M puts Mirror.Two ahead of backup and origin. The
    // fixed text checks the rewriting without relying on git's answer.
    EXPECT_EQ(urls->at(0), "ssh://longer.example/y.git");
}

}  // namespace
}  // namespace morvik::git
