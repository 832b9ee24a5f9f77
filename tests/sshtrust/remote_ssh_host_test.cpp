/*
 * Works out which SSH host a remote URL reaches, the name under which the known hosts keep that
 * host, and which repositories use it. The first two are table tests on plain strings, where no
 * value means that the URL is not an SSH one with a usable host. The last builds real repositories
 * with several remotes and checks the two rules together.
 */
#include "sshtrust/remote_ssh_host.hpp"

#include <gtest/gtest.h>

#include "support/temp_repo.hpp"

namespace morvik::sshtrust {
namespace {

TEST(SshHostOfRemoteUrl, TakesTheHostOfTheSshForms) {
    // A port is split off when it is a number that fits, even as `+22`. `notaport` and 70000,
    // above the largest port 65535, stay part of the host text. In the form without a scheme the
    // text after the colon is a path, so 2222 there is no port. A slash before the colon, or a
    // single drive letter, makes it a local path.
    const struct {
        std::string url;
        std::optional<std::string> host;
    } cases[] = {
        {"ssh://git@git.example/team/repo.git", "git.example"},
        {"ssh://git.example:2222/repo", "git.example"},
        {"git+ssh://me@git.example:+22/repo", "git.example"},
        {"ssh+git://git.example/repo", "git.example"},
        {"ssh://[::1]:22/repo", "::1"},
        {"ssh://git.example:notaport/repo", "git.example:notaport"},
        {"ssh://git.example:70000/repo", "git.example:70000"},
        {"ssh://git.example", std::nullopt},
        {"git@git.example:team/repo.git", "git.example"},
        {"git.example:repo", "git.example"},
        {"user@host.example:2222/repo", "host.example"},
        {"https://git.example/team/repo.git", std::nullopt},
        {"http://git.example/repo", std::nullopt},
        {"file:///srv/repo", std::nullopt},
        {"/srv/repo", std::nullopt},
        {"../relative:path", std::nullopt},
        {"C:/repos/x", std::nullopt},
        {"git://git.example/repo", std::nullopt},
        {"host://x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ssh_host_of_remote_url(c.url), c.host) << c.url;
}

// Port 22, written out or implied, gives the bare name, so both spellings share one entry. Another
// port gives `[host]:port`, and an IPv6 address gets one pair of brackets, not two.
TEST(KnownHostName, KeepsPort22PlainAndBracketsAnyOther) {
    const struct {
        std::string url;
        std::optional<std::string> name;
    } cases[] = {
        {"git@git.example:team/one.git", "git.example"},
        {"ssh://git@git.example/one.git", "git.example"},
        {"ssh://git@git.example:22/one.git", "git.example"},
        {"ssh://git@git.example:2222/one.git", "[git.example]:2222"},
        {"ssh://git@[::1]:2222/one.git", "[::1]:2222"},
        {"https://git.example:2222/one.git", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(known_host_of_remote_url(c.url), c.name);
    }
}

TEST(HostsUsedBy, NamesEachRepositoryOnceUnderEveryHostItReaches) {
    test::TempRepo first = test::TempRepo::empty();
    first.git({"remote", "add", "origin", "git@git.example:team/one.git"});
    first.git({"remote", "add", "backup", "ssh://git@git.example:2222/one.git"});
    first.git({"remote", "add", "web", "https://web.example/one.git"});
    test::TempRepo second = test::TempRepo::empty();
    second.git({"remote", "add", "origin", "ssh://other.example/two.git"});
    second.git({"remote", "add", "mirror", "git@git.example:team/two.git"});

    // The missing folder adds nothing and does not stop the walk, and listing `one` twice does not
    // repeat it. `one` appears under two names because its backup remote uses port 2222; its https
    // remote gives no host.
    auto used_by = hosts_used_by({{first.path_text(), "one"},
                                  {"/no/such/folder", "missing"},
                                  {second.path_text(), "two"},
                                  {first.path_text(), "one"}});
    // A host on a port other than 22 is a host of its own, named as the known hosts keep it.
    EXPECT_EQ(used_by, (std::map<std::string, std::vector<std::string>>{{"[git.example]:2222", {"one"}},
                                                                        {"git.example", {"one", "two"}},
                                                                        {"other.example", {"two"}}}));
}

}  // namespace
}  // namespace morvik::sshtrust
