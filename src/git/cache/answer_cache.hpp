// Answers computed from commit ids, cached between calls: the ahead and behind of two commits, a
// capped count of a tip's commits outside a set of hidden tips, and which tips of a list hold a
// commit never change while the commits' parents stay as they are. They are cached per repository
// history (its common folder, with its shallow list and grafts, which cut or replace parents),
// bounded, and on disk in the cached files' folder, so that a later start of the program finds
// them.
#pragma once

#include <git2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "git/commits/ahead_behind.hpp"

namespace morvik::git {

class AnswerCache {
public:
    // The answers cached for the history of `repo`: those of this process, else those cached on disk.
    static AnswerCache of(git_repository* repo);

    // Writes the answers to disk when some were added since they were last read or written.
    void cache_on_disk(git_repository* repo) const;

    std::optional<AheadBehind> ahead_behind(const git_oid& local, const git_oid& upstream) const;
    void cache_ahead_behind(const git_oid& local, const git_oid& upstream, AheadBehind answer) const;

    // The commits of `tip` outside `hidden`'s history, counted up to `cap`.
    struct HiddenSet {
        std::uint32_t id = 0;          // among this history's cached sets
        std::uint32_t generation = 0;  // of the sets: a set named before they were emptied names nothing
    };
    HiddenSet hidden_set(std::span<const git_oid> hidden) const;
    std::optional<std::uint64_t> capped_count(const git_oid& tip, HiddenSet hidden, std::uint64_t cap) const;
    void cache_capped_count(const git_oid& tip, HiddenSet hidden, std::uint64_t cap,
                            std::uint64_t count) const;

    // Which tips of a list hold `asked` (are it or descend from it), one bit per tip in the list's
    // order (bit i of word i / 64): one answer per asked commit, whatever the number of tips.
    struct TipList {
        std::uint32_t id = 0;          // among this history's cached sets and lists
        std::uint32_t generation = 0;  // as HiddenSet's
    };
    TipList tip_list(std::span<const git_oid> tips) const;
    std::optional<std::vector<std::uint64_t>> holders(const git_oid& asked, TipList tips) const;
    void cache_holders(const git_oid& asked, TipList tips, std::vector<std::uint64_t> bits) const;

    struct Store;

private:
    explicit AnswerCache(std::shared_ptr<Store> store) : store_(std::move(store)) {}
    std::shared_ptr<Store> store_;
};

// Forgets every cached answer.
void forget_cached_answers();

}  // namespace morvik::git
