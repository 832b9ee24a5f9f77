#include "lfs/lfs_endpoint.hpp"

#include <gtest/gtest.h>

#include "lfs_fixture.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using lfs::LfsEndpoint;
using lfs::LocalEndpoint;
using lfs::RemoteEndpoint;
using lfs::SshTarget;

struct UrlCase {
    std::string address;
    std::optional<LfsEndpoint> expected;
};

TEST(EndpointFromRemoteUrl, ClassifiesEachFormOfAddress) {
    const std::vector<UrlCase> cases = {
        {"https://host.example/team/repo", RemoteEndpoint{"https://host.example/team/repo.git/info/lfs", {}}},
        {"https://me:secret@host.example/repo.git/",
         RemoteEndpoint{"https://host.example/repo.git/info/lfs", {}}},
        {"http://host.example:8080/a/b@c", RemoteEndpoint{"http://host.example:8080/a/b@c.git/info/lfs", {}}},
        {"ssh://dev@host.example:2222/team/repo.git",
         RemoteEndpoint{"https://host.example/team/repo.git/info/lfs",
                        SshTarget{"dev", "host.example", "team/repo.git", 2222}}},
        {"ssh://host.example:abc/repo", RemoteEndpoint{"https://host.example:abc/repo.git/info/lfs",
                                                       SshTarget{"git", "host.example:abc", "repo", 22}}},
        {"ssh://[::1]:2200/repo",
         RemoteEndpoint{"https://::1/repo.git/info/lfs", SshTarget{"git", "::1", "repo", 2200}}},
        {"ssh://host.example", std::nullopt},
        {"git@host.example:/team/repo.git/",
         RemoteEndpoint{"https://host.example/team/repo.git/info/lfs",
                        SshTarget{"git", "host.example", "team/repo.git", 22}}},
        {"host.example:repo", RemoteEndpoint{"https://host.example/repo.git/info/lfs",
                                             SshTarget{"git", "host.example", "repo", 22}}},
        {"", std::nullopt},
        // Neither git:// nor relative paths nor missing folders name an LFS store on this machine.
        {"git://host.example/repo.git", std::nullopt},
        {"relative/folder", std::nullopt},
        {"/no/such/folder/here", std::nullopt},
        {"file:///no/such/folder/here", std::nullopt},
        {"C:\\work\\repo", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lfs::endpoint_from_remote_url(c.address), c.expected) << c.address;
}

TEST(EndpointFromRemoteUrl, AnExistingFolderIsLocalAndItsGitFolderIsTheStore) {
    TempRepo repo = TempRepo::empty();
    TempRepo bare = TempRepo::bare();
    EXPECT_EQ(lfs::endpoint_from_remote_url(repo.path_text()),
              LfsEndpoint{LocalEndpoint{repo.path() / ".git"}});
    EXPECT_EQ(lfs::endpoint_from_remote_url("file://" + bare.path_text()),
              LfsEndpoint{LocalEndpoint{bare.path()}});
}

LfsEndpoint remote(const std::string& url) {
    return RemoteEndpoint{url, std::nullopt};
}

Result<LfsEndpoint> endpoint_of(const TempRepo& repo, const std::string& remote) {
    auto opened = open_or_die(repo.path());
    return lfs::lfs_endpoint(opened.get(), remote);
}

TEST(LfsEndpoint, ConfigurationComesBeforeTheRemoteAndEachErrorIsWorded) {
    TempRepo repo = TempRepo::empty();
    repo.git({"remote", "add", "origin", "https://host.example/repo"});
    EXPECT_EQ(endpoint_of(repo, "origin"), remote("https://host.example/repo.git/info/lfs"));
    repo.git({"remote", "set-url", "--push", "origin", "https://push.example/repo"});
    EXPECT_EQ(endpoint_of(repo, "origin"), remote("https://push.example/repo.git/info/lfs"));

    repo.write(".lfsconfig", "[lfs]\n\turl = https://lfs.example/api//\n");
    EXPECT_EQ(endpoint_of(repo, "origin"), remote("https://lfs.example/api"));
    repo.git({"config", "lfs.url", " "});  // blank: the .lfsconfig is not read
    EXPECT_EQ(endpoint_of(repo, "origin"), remote("https://push.example/repo.git/info/lfs"));
    repo.git({"config", "lfs.url", "https://lfs.example/good"});
    repo.git({"config", "remote.origin.lfsurl", "git://nowhere/repo"});
    EXPECT_EQ(endpoint_of(repo, "origin").error(), "can't use the LFS address git://nowhere/repo");

    TempRepo plain = TempRepo::empty();
    EXPECT_EQ(endpoint_of(plain, "origin").error(), "no remote named origin");
    plain.git({"remote", "add", "origin", "git://host.example/repo.git"});
    EXPECT_EQ(endpoint_of(plain, "origin").error(),
              "can't tell where origin's Git LFS files are kept from its URL git://host.example/repo.git");
}

}  // namespace
}  // namespace morvik::test
