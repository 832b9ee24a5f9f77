/*
 * Checks that upstreams and tag commits read in bulk match what libgit2 and git answer one at a
 * time. The first test writes branch settings with git, reads them through BranchUpstreams, then
 * walks the local branches and sets each answer beside that of git_branch_upstream. The second
 * takes the commit of each tag from read_tag_commits and compares it with rev-parse. In both, git
 * prepares the repository before it is opened, so both sides of a comparison describe the same
 * state on disk.
 */
#include "git/references/configured_upstreams.hpp"

#include <gtest/gtest.h>

#include "git/opening/open_repo.hpp"
#include "git/references/branch_iteration.hpp"
#include "git/references/reference_list.hpp"
#include "git/snapshot/tag_rows.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

// Every way a branch's configuration can name an upstream or fail to, answered as
// git_branch_upstream answers it.
TEST(BranchUpstreams, FindWhatGitBranchUpstreamFinds) {
    auto repo = test::TempRepo::with_commits(2);
    auto head = repo.git({"rev-parse", "HEAD"});
    head.pop_back();
    for (const char* ref : {"refs/remotes/origin/main", "refs/remotes/origin/topic", "refs/remotes/m/topic"})
        repo.git({"update-ref", ref, head});
    // A symbolic remote-tracking reference has a name but no id of its own; the "aliased" branch
    // below leads to it.
    repo.git({"symbolic-ref", "refs/remotes/origin/alias", "refs/remotes/origin/main"});
    repo.git({"remote", "add", "origin", "/nowhere/origin.git"});
    repo.git({"remote", "add", "mirror", "/nowhere/mirror.git"});
    repo.git({"config", "--replace-all", "remote.mirror.fetch", "+refs/heads/*:refs/remotes/m/*"});
    // Both patterns of mirror match refs/heads/topic: the first maps it to refs/remotes/m/topic,
    // which exists, the second to refs/remotes/other/topic, which does not.
    repo.git({"config", "--add", "remote.mirror.fetch", "+refs/heads/*:refs/remotes/other/*"});
    repo.git({"config", "remote.nourl.fetch", "+refs/heads/*:refs/remotes/nourl/*"});
    const std::vector<std::vector<std::string>> branches = {
        {"tracked", "origin", "refs/heads/topic"},
        {"mirrored", "mirror", "refs/heads/topic"},
        {"local", ".", "refs/heads/main"},
        {"unknown", "nowhere", "refs/heads/topic"},
        {"no-address", "nourl", "refs/heads/topic"},
        {"gone", "origin", "refs/heads/gone"},
        {"unmapped", "origin", "refs/tags/v1"},
        {"empty", "", "refs/heads/topic"},
        {"no-merge", "origin", ""},
        {"aliased", "origin", "refs/heads/alias"},
        {"short-merge", "origin", "topic"},
    };
    for (const auto& b : branches) {
        repo.git({"branch", b[0], head});
        repo.git({"config", "branch." + b[0] + ".remote", b[1]});
        // An empty third field means the merge key is not written at all, while an empty remote is
        // written as an empty value.
        if (!b[2].empty()) repo.git({"config", "branch." + b[0] + ".merge", b[2]});
    }
    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened.has_value());
    auto upstreams = BranchUpstreams::read(opened->get());
    ASSERT_TRUE(upstreams.has_value()) << upstreams.error();
    auto walked = for_each_branch(opened->get(), GIT_BRANCH_LOCAL, {}, [&](git_reference* branch) -> Status {
        SCOPED_TRACE(git_reference_name(branch));
        git_reference* raw = nullptr;
        bool has = git_branch_upstream(&raw, branch) == 0;
        // A failed lookup leaves its message in libgit2's error state; clearing it keeps an
        // expected miss from being taken for a later call's error.
        git_error_clear();
        // On failure raw is still null, so expected is empty and is not read below, where has
        // guards it.
        Reference expected{raw};
        Reference found = upstreams->upstream_of(branch);
        EXPECT_EQ(found != nullptr, has);
        const auto& kept = upstreams->found_upstream_of(branch);
        EXPECT_EQ(kept.has_value(), has);
        if (has && found && kept) {
            EXPECT_STREQ(git_reference_name(found.get()), git_reference_name(expected.get()));
            EXPECT_EQ(kept->name, git_reference_name(expected.get()));
            EXPECT_EQ(reference_shorthand(kept->name), git_reference_shorthand(expected.get()));
            const git_oid* target = git_reference_target(expected.get());
            // The target is null for a symbolic reference, so for "aliased" the kept upstream must
            // have a name and no target.
            EXPECT_EQ(kept->target.has_value(), target != nullptr);
        }
        return {};
    });
    EXPECT_TRUE(walked);
}

// Lightweight and annotated tags, packed (with git's peeled ids) and loose, a tag of a tag and
// tags of a tree and a blob: the commit each leads to, as git peels it, without a commit-graph and
// with one (which answers for the commits it lists), and from references read once.
TEST(TagCommits, PeelAsGitDoes) {
    auto repo = test::TempRepo::with_commits(2);
    repo.git({"tag", "light"});
    repo.git({"tag", "-a", "-m", "annotated", "annotated", "HEAD~1"});
    repo.git({"tag", "-a", "-m", "nested", "nested", "annotated"});
    repo.git({"tag", "tree", "HEAD^{tree}"});
    repo.git({"tag", "-a", "-m", "of a blob", "blob", "HEAD:file1.txt"});
    // The five tags made so far go into packed-refs; the three made after this line stay loose, so
    // the order decides which form each tag has.
    repo.git({"pack-refs", "--all"});
    repo.git({"tag", "-a", "-m", "loose", "loose", "HEAD"});
    repo.git({"tag", "loose-light", "HEAD~1"});
    repo.git({"tag", "loose-tree", "HEAD^{tree}"});
    auto check = [&](bool read_once) {
        // The repository is opened again on each call, so a commit-graph written between two calls
        // is there from the start.
        auto opened = open_repo_at(repo.path_text());
        ASSERT_TRUE(opened.has_value());
        auto refs = ReferenceList::read(opened->get());
        ASSERT_TRUE(refs.has_value());
        auto commits = read_tag_commits(opened->get(), read_once ? &*refs : nullptr);
        ASSERT_TRUE(commits.has_value()) << commits.error();
        // Five packed and three loose tags: those that lead to no commit are listed too, with an
        // empty value.
        ASSERT_EQ(commits->size(), 8u);
        for (const auto& [tag, commit] : *commits) {
            SCOPED_TRACE(tag);
            // These end at a tree or a blob, where rev-parse with ^{commit} would fail, so there
            // is no expected id to ask for.
            if (tag == "tree" || tag == "blob" || tag == "loose-tree") {
                EXPECT_FALSE(commit.has_value());
                continue;
            }
            auto expected = repo.git({"rev-parse", tag + "^{commit}"});
            expected.pop_back();
            EXPECT_EQ(commit, expected);
        }
    };
    {
        SCOPED_TRACE("no commit-graph");
        check(false);
    }
    repo.git({"commit-graph", "write", "--reachable"});
    for (bool read_once : {false, true}) {
        SCOPED_TRACE(read_once ? "commit-graph, references read once" : "commit-graph");
        check(read_once);
    }
}

}  // namespace
}  // namespace morvik::git
