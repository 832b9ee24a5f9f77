#include "git/history/remote_holders.hpp"

#include <gtest/gtest.h>

#include <random>

#include "git/opening/open_repo.hpp"
#include "git/random_history_fixture.hpp"

namespace morvik::git {
namespace {

using test::GraphForm;
using test::oid_of;

// What the table asked before, per branch and remote branch.
bool holds_by_libgit2(git_repository* repo, const git_oid& asked, const git_oid& remote) {
    return git_oid_equal(&remote, &asked) || git_graph_descendant_of(repo, &remote, &asked) == 1;
}

// The shared exploration answers every (asked commit, remote tip) pair as
// git_graph_descendant_of does, on random histories (clocks running backwards, equal times,
// octopus merges, several roots) in graph forms with levels for all, part or none of the history.
// The last history asks about every commit, more than one round of the exploration holds.
TEST(RemoteHolders, AnswersAsADescendantQueryPerPairOnRandomHistories) {
    const GraphForm forms[] = {GraphForm::None, GraphForm::Version1, GraphForm::Version2,
                               GraphForm::PartialVersion2, GraphForm::SplitChain};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        bool every_commit = seed == 6;
        auto history = test::random_history(rng, every_commit ? 300 : 40 + seed * 25);
        for (GraphForm form : forms) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", graph " << form_name(form));
            auto repo = test::TempRepo::empty();
            auto ids = make_repository(repo, history, form);
            auto opened = open_repo_at(repo.path_text());
            ASSERT_TRUE(opened.has_value());
            std::vector<git_oid> asked, remotes;
            for (std::size_t i = 0; i < ids.size(); ++i)
                if (every_commit || rng() % 6 == 0) asked.push_back(oid_of(ids[i]));
            asked.push_back(asked.front());  // asked twice
            for (int r = 0; r < 3 + static_cast<int>(seed); ++r)
                remotes.push_back(oid_of(ids[rng() % ids.size()]));
            remotes.push_back(asked.back());  // a remote tip that is an asked commit
            CommitNodes nodes(opened->get());
            auto holders = RemoteHolders::explore(nodes, asked, remotes);
            for (const auto& a : asked)
                for (std::size_t r = 0; r < remotes.size(); ++r)
                    ASSERT_EQ(holders.holds(a, r), holds_by_libgit2(opened->get(), a, remotes[r]))
                        << "asked " << git_oid_tostr_s(&a) << ", remote " << r;
        }
    }
}

}  // namespace
}  // namespace morvik::git
