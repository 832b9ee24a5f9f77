// Random histories of the property tests: several roots, merges and octopus merges, clocks that
// run backwards and many equal times, imported in three parts with a commit-graph of each form.
#pragma once

#include <git2.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "history_fixture.hpp"
#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {

// How much of the history a commit-graph describes, and in which form.
enum class GraphForm {
    None,
    NoneRepacked,
    Version1,
    Version2,
    PartialVersion1,
    PartialVersion2,
    SplitChain,
    SplitChainVersion1
};

inline const char* form_name(GraphForm form) {
    constexpr const char* names[] = {"none",       "none, one plain pack", "v1",          "v2",
                                     "partial v1", "partial v2",           "split chain", "split chain v1"};
    return names[static_cast<int>(form)];
}

// A random history: several roots, merges and octopus merges, clocks that run backwards and
// many equal times (which only the heap's own steps order), and references of all three kinds,
// some on one commit.
struct RandomHistory {
    std::vector<FixtureCommit> commits;
    std::vector<std::pair<std::string, std::size_t>> refs;  // reference name, commit index
};

// The id of a commit the fixture made, from its text.
inline git_oid oid_of(const std::string& text) {
    git_oid id{};
    git_oid_fromstr(&id, text.c_str());
    return id;
}

inline RandomHistory random_history(std::mt19937& rng, std::size_t count) {
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    RandomHistory history;
    for (std::size_t i = 0; i < count; ++i) {
        FixtureCommit c;
        c.name = "c" + std::to_string(i);
        if (i > 0 && below(12) != 0) {
            std::size_t wanted = below(10) < 7 ? 1 : below(4) != 0 ? 2 : 3 + below(3);
            for (std::size_t tries = 0; c.parents.size() < wanted && tries < 20; ++tries) {
                std::size_t window = std::min<std::size_t>(i, 12);
                std::string parent = "c" + std::to_string(i - 1 - below(window));
                if (std::ranges::find(c.parents, parent) == c.parents.end()) c.parents.push_back(parent);
            }
        }
        // Coarse times, so that many commits share one; one in eight from a clock far behind.
        std::int64_t time = 100000 + static_cast<std::int64_t>(i) * 10 - static_cast<std::int64_t>(below(40));
        if (below(8) == 0) time = 100000 + static_cast<std::int64_t>(below(i * 10 + 1));
        c.time = time / 20 * 20;
        history.commits.push_back(std::move(c));
    }
    const char* kinds[] = {"refs/heads/b", "refs/remotes/origin/r", "refs/tags/t"};
    for (std::size_t r = 0; r < 9; ++r) {
        std::size_t at = r < 3 ? count - 1 - below(std::min<std::size_t>(count, 6)) : below(count);
        history.refs.emplace_back(kinds[r % 3] + std::to_string(r), at);
    }
    return history;
}

inline void write_graph(const TempRepo& repo, GraphForm form, const std::vector<std::string>& ids,
                        bool later_layer) {
    bool v1 = form == GraphForm::Version1 || form == GraphForm::PartialVersion1 ||
              form == GraphForm::SplitChainVersion1;
    bool split = form == GraphForm::SplitChain || form == GraphForm::SplitChainVersion1;
    std::vector<std::string> argv{
        "git",          "-c",    v1 ? "commitGraph.generationVersion=1" : "commitGraph.generationVersion=2",
        "commit-graph", "write", "--stdin-commits"};
    if (split) argv.push_back(later_layer ? "--split=no-merge" : "--split");
    std::string input;
    for (const auto& id : ids) input += id + "\n";
    RunOptions options;
    options.cwd = repo.path();
    options.env = {{"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_CONFIG_GLOBAL", "/dev/null"}};
    options.input = input;
    auto run = run_program(argv, options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
}

// Imports the history in three parts; the graph describes the first part, or the first two as
// two split layers, or all of it, as the form says.
inline std::vector<std::string> make_repository(const TempRepo& repo, const RandomHistory& history,
                                                GraphForm form) {
    std::vector<std::string> ids;
    std::size_t parts[] = {0, history.commits.size() / 2, history.commits.size() * 3 / 4,
                           history.commits.size()};
    for (int part = 0; part < 3; ++part) {
        std::vector<FixtureCommit> commits(history.commits.begin() + parts[part],
                                           history.commits.begin() + parts[part + 1]);
        for (auto& c : commits)
            for (auto& parent : c.parents)
                if (std::size_t index = std::stoul(parent.substr(1)); index < parts[part])
                    parent = ids[index];
        auto made = import_history(repo, commits);
        for (const auto& c : commits) ids.push_back(made.at(c.name));
        bool partial = form == GraphForm::PartialVersion1 || form == GraphForm::PartialVersion2;
        bool split = form == GraphForm::SplitChain || form == GraphForm::SplitChainVersion1;
        bool graph_now = form != GraphForm::None && form != GraphForm::NoneRepacked &&
                         (part == 2 ? !partial && !split : part == 0 || split);
        if (graph_now) write_graph(repo, form, ids, part > 0);
    }
    for (const auto& [name, index] : history.refs) repo.git({"update-ref", name, ids[index]});
    // fast-import stores commits as deltas, which libgit2 reads; a pack without deltas is read
    // by the sort itself.
    if (form == GraphForm::NoneRepacked) repo.git({"repack", "-adf", "--window=0"});
    return ids;
}

}  // namespace morvik::test
