/*
 * Checks that a ReferenceList, filled by one read, hands out the same references as separate walks
 * through the repository. Git first builds a mix of packed, loose, shadowed and symbolic
 * references. Each kind is then collected twice as text, once from the repository and once from
 * the list, and the two are compared. Branches must also come in the same order; tags and
 * remote-tracking references are sorted first.
 */
#include "git/references/reference_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "git/opening/open_repo.hpp"
#include "git/references/branch_iteration.hpp"
#include "git/references/reference_iteration.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

// A reference as a walk sees it: its name and its target (or the name it points at).
std::string seen(git_reference* ref) {
    // The target is null for a symbolic reference, which is then shown by the name it points at.
    // For an annotated tag it is the id of the tag object, not of the commit.
    const git_oid* target = git_reference_target(ref);
    return std::string(git_reference_name(ref)) + " " +
           (target ? std::string(git_oid_tostr_s(target)) : std::string(git_reference_symbolic_target(ref)));
}

// Packed and loose references mixed, loose ones shadowing packed ones at other commits: the
// lists the snapshot takes from one walk are the ones libgit2's iterators give.
TEST(ReferenceList, GivesWhatEachIteratorGives) {
    auto repo = test::TempRepo::with_commits(3);
    auto commit = [&](const char* rev) {
        auto id = repo.git({"rev-parse", rev});
        id.pop_back();
        return id;
    };
    // In byte order "a-b" comes before "a/x", as '-' is below '/'; a walk that went folder by
    // folder could order them otherwise.
    for (const char* name : {"b", "a/x", "a-b", "z-packed", "shadowed"})
        repo.git({"branch", name, commit("HEAD~1")});
    for (const char* name : {"origin/main", "origin/a/x", "up/b", "origin/shadowed"})
        repo.git({"update-ref", std::string("refs/remotes/") + name, commit("HEAD~2")});
    repo.git({"tag", "v1", commit("HEAD~2")});
    repo.git({"tag", "-a", "-m", "note", "v2", commit("HEAD")});
    repo.git({"pack-refs", "--all"});
    // The packed entry still says HEAD~1 while the new loose one says HEAD, and the loose one must
    // win. This works only after pack-refs, which would otherwise pack the new value.
    repo.git({"branch", "-f", "shadowed", commit("HEAD")});
    repo.git({"update-ref", "refs/remotes/origin/shadowed", commit("HEAD")});
    for (const char* name : {"loose", "c/d"}) repo.git({"branch", name, commit("HEAD~2")});
    repo.git({"update-ref", "refs/remotes/origin/loose", commit("HEAD")});
    repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
    repo.git({"tag", "v3", commit("HEAD~1")});
    // Lies outside refs/heads, refs/remotes and refs/tags, so none of the walks below may show it.
    repo.git({"update-ref", "refs/stash-like", commit("HEAD")});

    auto opened = open_repo_at(repo.path_text());
    ASSERT_TRUE(opened.has_value());
    git_repository* r = opened->get();
    auto list = ReferenceList::read(r);
    ASSERT_TRUE(list.has_value());

    for (git_branch_t kind : {GIT_BRANCH_LOCAL, GIT_BRANCH_REMOTE}) {
        std::vector<std::string> walked, kept;
        auto collect = [](std::vector<std::string>& into) {
            return [&into](git_reference* ref) -> Status {
                into.push_back(seen(ref));
                return {};
            };
        };
        ASSERT_TRUE(for_each_branch(r, kind, {}, collect(walked)).has_value());
        ASSERT_TRUE(for_each_branch(r, &*list, kind, {}, collect(kept)).has_value());
        EXPECT_EQ(kept, walked) << "kind " << kind;
        // Two empty lists would be equal as well, so the walk has to have found something.
        EXPECT_FALSE(walked.empty());
    }
    // Tags and remote-tracking targets go into maps: the same references, in any order.
    for (const char* under : {"refs/tags/", "refs/remotes/"}) {
        std::vector<std::string> walked, kept;
        std::string glob = std::string(under) + "*";
        ASSERT_TRUE(for_each_reference_matching(r, glob.c_str(), [&](git_reference* ref) -> Status {
                        walked.push_back(seen(ref));
                        return {};
                    }).has_value());
        ASSERT_TRUE(list->for_each_under(under,
                                         [&](git_reference* ref) -> Status {
                                             kept.push_back(seen(ref));
                                             return {};
                                         })
                        .has_value());
        std::sort(walked.begin(), walked.end());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, walked) << under;
    }
}

}  // namespace
}  // namespace morvik::git
