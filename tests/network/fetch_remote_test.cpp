// Fetching a remote and the summary of what arrived, against remotes that git made; git tells
// which commits are new.
#include "network/fetch_remote.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

// A local fetch never signs in nor checks a host key.
Result<network::FetchSummary> fetch(const TempRepo& repo, const std::string& remote = "origin") {
    sshtrust::KnownHosts working;
    // ADD_FAILURE marks the test as failed but doesn't stop it; the nullopt, like the false below,
    // then refuses, so the fetch can still end by itself.
    auto never_asked = [](const std::filesystem::path&) -> std::optional<std::string> {
        ADD_FAILURE() << "a passphrase was asked for";
        return std::nullopt;
    };
    auto never_trusted = [](const sshtrust::TrustQuestion&) {
        ADD_FAILURE() << "a host key was asked about";
        return false;
    };
    return network::fetch_remote(repo.path_text(), remote, {}, working, never_asked, never_trusted);
}

// An upstream with one commit and a local repository that tracks it as origin. The members are
// built before the constructor body runs, so upstream already has its commit when it is fetched.
struct Cloned {
    TempRepo upstream = TempRepo::with_commits(1);
    TempDir dir;
    TempRepo local = TempRepo::empty();
    Cloned() {
        local.git({"remote", "add", "origin", upstream.path_text()});
        local.git({"fetch", "-q", "origin"});
        // Puts the local branch on the fetched commit, so both sides start with the same history
        // and only later upstream commits are new.
        local.git({"reset", "-q", "--hard", "origin/main"});
        // Adds the symbolic ref origin/HEAD, which resolves to another commit whenever origin/main
        // moves. The tests expect origin/main alone in updated_refs, so origin/HEAD must not be
        // reported beside it.
        local.git({"remote", "set-head", "origin", "main"});
    }
    // Commits go to whichever branch upstream has checked out, so main must be checked out when
    // main is meant to move.
    void commit_upstream(int n) const {
        for (int i = 0; i < n; ++i) {
            upstream.write("more.txt", std::to_string(i));
            upstream.commit_all("more " + std::to_string(i));
        }
    }
};

TEST(FetchRemote, ReportsMovedNewAndPrunedBranchesOfThatRemoteOnly) {
    Cloned repos;
    // Has to reach the local repository through the git fetch below before upstream deletes it;
    // otherwise there would be no origin/gone to prune.
    repos.upstream.git({"branch", "gone"});
    TempRepo other = TempRepo::with_commits(2);
    repos.local.git({"remote", "add", "other", other.path_text()});
    repos.local.git({"fetch", "-q", "other"});
    repos.local.git({"fetch", "-q", "origin"});
    // Pruning follows git's own setting, read from the repository's configuration.
    repos.local.git({"config", "fetch.prune", "true"});

    // These branches are made before main moves, so they bring no commits of their own. Mixed case
    // shows the order of the names: by byte value, "Z" comes before "a".
    repos.upstream.git({"branch", "Zed"});
    repos.upstream.git({"branch", "alpha"});
    repos.upstream.git({"branch", "feature/x"});
    repos.upstream.git({"branch", "-D", "gone"});
    repos.commit_upstream(3);
    // The other remote now has something to fetch as well; it must not appear in a summary of
    // origin.
    other.write("other.txt", "changed");
    other.commit_all("other moves");

    auto summary = fetch(repos.local);
    ASSERT_TRUE(summary.has_value()) << summary.error();
    EXPECT_EQ(summary->updated_refs, (std::vector<std::string>{"origin/main"}));
    EXPECT_EQ(summary->new_refs,
              (std::vector<std::string>{"origin/Zed", "origin/alpha", "origin/feature/x"}));
    EXPECT_EQ(summary->deleted_refs, (std::vector<std::string>{"origin/gone"}));
    // All three come from origin/main, since the new branches point at a commit that was already
    // here.
    EXPECT_EQ(summary->new_commits, 3u);
    EXPECT_EQ(repos.local.git({"rev-parse", "origin/main"}), repos.upstream.git({"rev-parse", "main"}));
    EXPECT_EQ(repos.local.git({"branch", "-r", "--list", "origin/gone"}), "");

    // With nothing left to move, add or prune, the summary equals a default one: empty lists and a
    // count of zero.
    auto again = fetch(repos.local);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(*again, network::FetchSummary{});
}

TEST(FetchRemote, DoesNotCountCommitsALocalBranchHas) {
    Cloned repos;
    repos.commit_upstream(1);
    // The oldest of the three new commits is on a local branch already.
    repos.local.git({"fetch", "-q", repos.upstream.path_text(), "main:refs/heads/partial"});
    repos.commit_upstream(2);
    auto summary = fetch(repos.local);
    ASSERT_TRUE(summary.has_value()) << summary.error();
    EXPECT_EQ(summary->updated_refs, (std::vector<std::string>{"origin/main"}));
    // The earlier git fetch named a path and not origin, so origin/main stayed behind and now
    // moves by three commits. One of them is on partial, which leaves 3 - 1 = 2.
    EXPECT_EQ(summary->new_commits, 2u);

    // A new branch at a commit the local branch has brings nothing new.
    repos.upstream.git({"branch", "old", "main~2"});
    auto branch_only = fetch(repos.local);
    ASSERT_TRUE(branch_only.has_value()) << branch_only.error();
    EXPECT_EQ(branch_only->new_refs, (std::vector<std::string>{"origin/old"}));
    EXPECT_EQ(branch_only->new_commits, 0u);
}

// Whether a pack file of `repo` is the very file `pack` (a hard link of it).
bool has_linked_pack(const TempRepo& repo, const std::filesystem::path& pack) {
    // equivalent compares the identity of the files on disk, not their names or bytes, so a copied
    // pack doesn't count.
    for (const auto& entry : std::filesystem::directory_iterator{repo.path() / ".git" / "objects" / "pack"})
        if (std::filesystem::equivalent(entry.path(), pack)) return true;
    return false;
}

// Into a repository without objects, a local source's packs are linked, as git clones a local
// path; the fetch answers and leaves what git's own fetch does. One with objects of its own fetches
// as before.
TEST(FetchRemote, AFetchOfEverythingFromThisMachineLinksTheSourcesPacks) {
    TempRepo upstream = TempRepo::with_commits(3);
    // Gives the comparison of refs below a tag to check, on a commit inside main's history.
    upstream.git({"tag", "v1", "HEAD~1"});
    // Gathers all reachable objects into one pack and drops the older copies, so the loop below
    // finds a single .pack file.
    upstream.git({"repack", "-q", "-a", "-d"});
    std::filesystem::path pack;
    for (const auto& entry :
         std::filesystem::directory_iterator{upstream.path() / ".git" / "objects" / "pack"})
        if (entry.path().extension() == ".pack") pack = entry.path();
    ASSERT_FALSE(pack.empty());
    for (const std::string& url : {upstream.path_text(), "file://" + upstream.path_text()}) {
        SCOPED_TRACE(url);
        // One repository is fetched by the code under test and the other by git, from the same
        // URL, so their refs can be compared.
        TempRepo ours = TempRepo::empty();
        TempRepo theirs = TempRepo::empty();
        for (const TempRepo* repo : {&ours, &theirs}) repo->git({"remote", "add", "origin", url});
        auto summary = fetch(ours);
        ASSERT_TRUE(summary.has_value()) << summary.error();
        // The tag v1 arrives too, as the comparison with git's refs requires, but the summary
        // names only the branch.
        EXPECT_EQ(summary->new_refs, (std::vector<std::string>{"origin/main"}));
        EXPECT_EQ(summary->new_commits, 3u);
        EXPECT_TRUE(has_linked_pack(ours, pack));
        theirs.git({"fetch", "-q", "origin"});
        EXPECT_EQ(ours.git({"for-each-ref"}), theirs.git({"for-each-ref"}));
        // Checks that the linked objects are complete and readable; a failing git command throws
        // and so fails the test.
        ours.git({"fsck", "--no-progress"});

        TempRepo with_objects = TempRepo::with_commits(1);
        with_objects.git({"remote", "add", "origin", url});
        ASSERT_TRUE(fetch(with_objects).has_value());
        EXPECT_FALSE(has_linked_pack(with_objects, pack));
        EXPECT_EQ(with_objects.git({"rev-parse", "origin/main"}), upstream.git({"rev-parse", "main"}));
    }
}

TEST(FetchRemote, NamesWhatCouldNotBeFetched) {
    TempRepo lonely = TempRepo::with_commits(1);
    auto no_remote = fetch(lonely);
    ASSERT_FALSE(no_remote.has_value());
    EXPECT_TRUE(no_remote.error().starts_with("no remote named origin: remote 'origin' does not exist"))
        << no_remote.error();

    TempDir dir;
    auto missing = (dir / "missing").string();
    sshtrust::KnownHosts working;
    // Called directly because the helper needs an existing repository. Opening fails before any
    // sign-in or host key question, so empty callbacks are enough.
    auto unopened = network::fetch_remote(missing, "origin", {}, working, {}, {});
    ASSERT_FALSE(unopened.has_value());
    EXPECT_TRUE(unopened.error().starts_with("could not open " + missing + ": ")) << unopened.error();

    // The remote now exists but its folder doesn't, so the same repository gets past the first
    // error and fails in the fetch itself.
    lonely.git({"remote", "add", "origin", (dir / "nowhere").string()});
    auto unreachable = fetch(lonely);
    ASSERT_FALSE(unreachable.has_value());
    EXPECT_TRUE(unreachable.error().starts_with("fetch failed: ")) << unreachable.error();
}

TEST(FetchRemote, ReadsTheRemotesAddressAndTagFollowingAsGitDoes) {
    Cloned repos;
    // Tags the commit that the local repository already has, so whether v1 arrives depends on the
    // tag setting and not on new history.
    repos.upstream.git({"tag", "v1"});
    repos.commit_upstream(1);
    const std::filesystem::path upstream = repos.upstream.path();
    // Relative to the top of the work tree, also when written from deeper in.
    repos.local.git(
        {"remote", "set-url", "origin", std::filesystem::relative(upstream, repos.local.path()).string()});
    repos.local.git({"config", "remote.origin.tagOpt", "--no-tags"});
    auto relative = fetch(repos.local);
    ASSERT_TRUE(relative.has_value()) << relative.error();
    EXPECT_EQ(relative->updated_refs, (std::vector<std::string>{"origin/main"}));
    // rev-parse --verify fails for a ref that doesn't exist, which the helper turns into an
    // exception: --no-tags was obeyed.
    EXPECT_THROW(repos.local.git({"rev-parse", "--verify", "-q", "refs/tags/v1"}), std::exception);

    // Without a further commit origin/main wouldn't move, and updated_refs would be empty.
    repos.commit_upstream(1);
    repos.local.git({"config", "--unset", "remote.origin.tagOpt"});
    // git swaps the prefix "up:" for the base, so with upstream at /tmp/abc the address "up:abc"
    // becomes /tmp/abc. The slash at the end of the base is needed to join the two parts.
    repos.local.git({"config", "url." + upstream.parent_path().string() + "/.insteadOf", "up:"});
    repos.local.git({"remote", "set-url", "origin", "up:" + upstream.filename().string()});
    auto rewritten = fetch(repos.local);
    ASSERT_TRUE(rewritten.has_value()) << rewritten.error();
    EXPECT_EQ(rewritten->updated_refs, (std::vector<std::string>{"origin/main"}));
    EXPECT_EQ(repos.local.git({"rev-parse", "origin/main"}), repos.upstream.git({"rev-parse", "main"}));
    // With tagOpt gone the default following is back, and v1 arrives although its commit was here
    // from the start.
    EXPECT_NO_THROW(repos.local.git({"rev-parse", "--verify", "-q", "refs/tags/v1"}));
    // The newest reflog entry of origin/main must name the fetch and its remote.
    EXPECT_NE(repos.local.git({"reflog", "-1", "origin/main"}).find("fetch origin"), std::string::npos);
}

// By every spelling git takes of a local address, as over the network, the fetch follows the
// tags on the history it fetched (a tag of a tree or a blob of it too) and takes none on no fetched
// branch, as git's fetch does (git is the oracle here).
TEST(FetchRemote, FollowsOnlyTheTagsOnTheFetchedHistory) {
    TempDir links;
    for (const char* spelling : {"path", "file", "localhost", "escaped link"}) {
        SCOPED_TRACE(spelling);
        Cloned repos;
        // Starts empty, while local already has upstream's first commit; the same tags must arrive
        // in both.
        TempRepo twin = TempRepo::empty();
        const std::string path = repos.upstream.path_text();
        // The spelling is part of the name, so the four rounds can share one folder of links. Only
        // the last round fetches through its link, "escaped link to upstream", whose blanks are
        // %20 in the URL and must be decoded to find it.
        const std::filesystem::path link = links / (std::string{spelling} + " to upstream");
        std::filesystem::create_directory_symlink(path, link);
        // The spelling is a char pointer, so one side is made a std::string to compare text and
        // not addresses.
        const std::string url = spelling == std::string{"path"}   ? path
                                : spelling == std::string{"file"} ? "file://" + path
                                : spelling == std::string{"localhost"}
                                    ? "file://localhost" + path
                                    : "file://" + links.path().string() + "/escaped%20link%20to%20upstream";
        repos.local.git({"remote", "set-url", "origin", url});
        twin.git({"remote", "add", "origin", url});
        // Must come before the tags: it adds more.txt, which the blob tag names.
        repos.commit_upstream(1);
        repos.upstream.git({"tag", "-a", "-m", "on main", "on-main"});
        repos.upstream.git({"tag", "tree-on-main", "main^{tree}"});
        repos.upstream.git({"tag", "-a", "-m", "a blob", "blob-on-main", "main:more.txt"});
        repos.upstream.git({"checkout", "-q", "-b", "side"});
        // This file exists on side alone, so its blob and the tree that holds it belong to no
        // commit of main.
        repos.upstream.write("side.txt", "only on side");
        repos.upstream.commit_all("side");
        repos.upstream.git({"tag", "on-side"});
        repos.upstream.git({"tag", "-a", "-m", "annotated", "annotated-side"});
        repos.upstream.git({"tag", "blob-on-side", "side:side.txt"});
        repos.upstream.git({"tag", "tree-on-side", "side^{tree}"});
        // git won't delete the branch that is checked out. Once side is gone, its commit is
        // reachable only through tags, and no fetched branch leads to it.
        repos.upstream.git({"checkout", "-q", "main"});
        repos.upstream.git({"branch", "-D", "side"});

        auto fetched = fetch(repos.local);
        ASSERT_TRUE(fetched.has_value()) << fetched.error();
        twin.git({"fetch", "-q", "origin"});
        // Of the seven tags three are on main's history; the four made on side must stay behind.
        EXPECT_EQ(repos.local.git({"tag", "--list"}), "blob-on-main\non-main\ntree-on-main\n");
        EXPECT_EQ(repos.local.git({"tag", "--list"}), twin.git({"tag", "--list"}));
        // For an annotated tag rev-parse gives the hash of the tag object, so this shows that the
        // object itself was fetched, not just the commit under it.
        EXPECT_EQ(repos.local.git({"rev-parse", "on-main"}), twin.git({"rev-parse", "on-main"}));
    }
}

// A shallow repository on this machine, by any spelling or by a linked worktree of it, gives none of
// its cut-off history: git takes none of its branches either.
TEST(FetchRemote, TakesNothingFromAShallowLocalSource) {
    TempRepo upstream = TempRepo::with_commits(3);
    TempDir dir;
    const std::filesystem::path shallow = dir / "shallow";
    run_git(dir.path(), {"clone", "-q", "--depth", "1", "file://" + upstream.path_text(), shallow.string()});
    const std::filesystem::path worktree = dir / "worktree";
    // A linked worktree has only a .git file that points back to the main repository, so the
    // cut-off history must be found through that. --detach keeps git from making a new branch in
    // the source.
    run_git(shallow, {"worktree", "add", "-q", "--detach", worktree.string()});
    for (const std::string& url :
         {shallow.string(), "file://localhost" + shallow.string(), worktree.string()}) {
        SCOPED_TRACE(url);
        TempRepo local = TempRepo::empty();
        TempRepo twin = TempRepo::empty();
        local.git({"remote", "add", "origin", url});
        twin.git({"remote", "add", "origin", url});
        auto fetched = fetch(local);
        ASSERT_FALSE(fetched.has_value());
        EXPECT_TRUE(fetched.error().starts_with("fetch failed: ")) << fetched.error();
        EXPECT_NE(fetched.error().find("is a shallow repository: its history stops short, so it can't be "
                                       "fetched whole"),
                  std::string::npos)
            << fetched.error();
        // A refused fetch leaves no ref behind, neither branch nor tag.
        EXPECT_EQ(local.git({"for-each-ref"}), "");
        // git ends this fetch without an error, or the helper would throw, yet stores no remote
        // branch. The code under test takes nothing either, but reports the reason as a failure.
        twin.git({"fetch", "-q", "origin"});
        EXPECT_EQ(twin.git({"for-each-ref", "refs/remotes"}), "");
    }
}

}  // namespace
}  // namespace morvik::test
