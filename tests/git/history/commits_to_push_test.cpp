// The commits a push would send, against git rev-list on a table of upstream states.
#include "git/history/commits_to_push.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "equiv/count_noun.hpp"
#include "git/change_fixtures.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::first_line;
using test::lines_of;
using test::TempRepo;

// main with three commits, then "feature" with `own` commits of its own on top.
TempRepo pushing_repo(int own) {
    // Three commits on main make main~1 resolvable below; feature then branches from main's tip.
    auto repo = TempRepo::with_commits(3);
    repo.git({"remote", "add", "origin", "/nowhere/origin.git"});
    // Writing the tracking ref directly needs no fetch from the remote. It stays one commit behind
    // main, so a branch never pushed lists its own commits plus main's last one: with own = 25,
    // `--not --remotes` yields 26.
    repo.git({"update-ref", "refs/remotes/origin/main", "main~1"});
    repo.git({"switch", "-q", "-c", "feature"});
    for (int i = 0; i < own; ++i) {
        repo.write("feature.txt", std::to_string(i) + "\n");
        repo.commit_all("feature " + std::to_string(i));
    }
    return repo;
}

TEST(CommitsToPush, MatchesGitRevListForEveryUpstreamState) {
    struct Case {
        std::string name;
        int own;
        std::function<void(const TempRepo&)> before;
        // Split at whitespace into separate git arguments before use, so a ref name here must not
        // contain spaces.
        std::string rev_list;  // the range git lists
        bool first_push;
        std::uint64_t behind;
    };
    const Case cases[] = {
        {"no remote-tracking branch", 25, nullptr, "feature --not --remotes", true, 0},
        {"an upstream that is gone", 2,
         [](const TempRepo& r) {
             // The tracking ref has to exist while the upstream is set, as git refuses an upstream
             // it cannot resolve. Deleting it afterwards leaves the branch configuration naming a
             // ref that is gone, and the push counts as a first one again.
             r.git({"update-ref", "refs/remotes/origin/feature", "feature"});
             r.git({"branch", "-q", "--set-upstream-to=origin/feature"});
             r.git({"update-ref", "-d", "refs/remotes/origin/feature"});
         },
         "feature --not --remotes", true, 0},
        {"ahead of the remote-tracking branch", 4,
         [](const TempRepo& r) {
             // Two of the four own commits are already on the remote side, so two remain to be
             // sent.
             r.git({"update-ref", "refs/remotes/origin/feature", "feature~2"});
         },
         "origin/feature..feature", false, 0},
        {"contained in the remote-tracking branch", 1,
         [](const TempRepo& r) {
             r.git({"update-ref", "refs/remotes/origin/feature", "feature"});
         },
         "origin/feature..feature", false, 0},
        {"diverged", 2,
         [](const TempRepo& r) {
             // Starting from feature~1 leaves one commit only on feature and puts three only on
             // theirs: one to push, and behind is 3.
             r.git({"switch", "-q", "-c", "theirs", "feature~1"});
             for (int i = 0; i < 3; ++i) {
                 r.write("theirs.txt", std::to_string(i) + "\n");
                 r.commit_all("theirs " + std::to_string(i));
             }
             r.git({"update-ref", "refs/remotes/origin/feature", "theirs"});
             // Git does not delete the branch that is checked out, hence the switch first. The
             // tracking ref keeps the three commits reachable once theirs is gone.
             r.git({"switch", "-q", "feature"});
             r.git({"branch", "-q", "-D", "theirs"});
         },
         "origin/feature..feature", false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = pushing_repo(c.own);
        // The first case has no setup, and calling an empty std::function would throw.
        if (c.before) c.before(repo);
        std::vector<std::string> range{"rev-list"};
        std::istringstream words(c.rev_list);
        for (std::string word; words >> word;) range.push_back(word);
        const auto expected = lines_of(repo.git(range));
        auto listed = commits_to_push(repo.path_text(), "feature", "origin", "feature");
        ASSERT_TRUE(listed.has_value()) << listed.error();
        EXPECT_EQ(listed->count, expected.size());
        // The count covers all commits while the lines stop at ten: 26 commits give count 26 and
        // 10 lines. This must be an ASSERT, because the loop below indexes expected by the same
        // positions.
        ASSERT_EQ(listed->lines.size(), std::min<std::size_t>(expected.size(), 10));
        for (std::size_t i = 0; i < listed->lines.size(); ++i) {
            const std::string subject = first_line(repo.git({"log", "-1", "--format=%s", expected[i]}));
            EXPECT_EQ(listed->lines[i], expected[i].substr(0, 7) + " " + subject);
        }
        EXPECT_EQ(listed->first_push, c.first_push);
        EXPECT_EQ(listed->behind, c.behind);
        EXPECT_EQ(listed->head, first_line(repo.git({"rev-parse", "feature"})));
        EXPECT_EQ(listed->branch, "feature");
        EXPECT_EQ(listed->remote_branch, "feature");
    }
}

TEST(CommitsToPush, AnUnknownBranchIsRefused) {
    auto repo = pushing_repo(1);
    // The name resolves as a remote-tracking ref, yet only a local branch may be pushed.
    auto listed = commits_to_push(repo.path_text(), "origin/main", "origin", "main");
    ASSERT_FALSE(listed.has_value());
    EXPECT_EQ(listed.error(), "no such branch: origin/main");
}

TEST(CountNoun, OneIsSingularAndZeroPlural) {
    EXPECT_EQ(equiv::count_noun(1, "commit"), "1 commit");
    EXPECT_EQ(equiv::count_noun(0, "submodule"), "0 submodules");
    EXPECT_EQ(equiv::count_noun(25, "commit"), "25 commits");
}

}  // namespace
}  // namespace morvik::git
