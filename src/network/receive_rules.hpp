// The settings by which git's receive side, on a repository of this machine, refuses an update
// before it takes it: "receive.denyCurrentBranch" (refused by default for a branch a work tree has
// checked out), "receive.denyDeletes", "receive.denyDeleteCurrent" and
// "receive.denyNonFastForwards". libgit2's local push reads none of them.
#pragma once

#include <git2.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "network/hidden_refs.hpp"

namespace morvik::network {

// What a "receive.deny…" setting asks for, read as git reads it.
enum class Deny { Unset, Ignore, Warn, Refuse, UpdateInstead };

struct ReceiveRules {
    Deny current_branch = Deny::Unset;
    Deny delete_current = Deny::Unset;
    bool deletes = false;
    bool non_fast_forwards = false;
    std::set<std::string> checked_out;  // branches a work tree of the receiver has checked out
    std::string head;                   // the branch the receiver's own HEAD names, if any
    HiddenRefs hidden;                  // what it neither shows to nor lets a push change
};

// The receiver's settings, its checked-out branches and what it hides from pushes.
ReceiveRules read_receive_rules(git_repository* receiver);

// What git's receive side says of one update: the lines it writes ("error: …", "warning: …") and,
// for a refusal, its status as git shows it ("branch is currently checked out", "deletion
// prohibited", "deletion of the current branch prohibited", "non-fast-forward"). The ids are 40
// hexadecimal digits, all zeros for none; the fast-forward is judged in `local`, which has both.
struct ReceiveVerdict {
    std::vector<std::string> lines;
    std::optional<std::string> refusal;
};
ReceiveVerdict judge_update(const ReceiveRules& rules, git_repository* local, const std::string& refname,
                            const std::string& old_id, const std::string& new_id);

// git's receive side refuses an update of a hidden reference first, before any hook runs: "deny
// updating a hidden ref" (a deletion of one never comes, since it is not shown).
std::optional<std::string> hidden_ref_refusal(const ReceiveRules& rules, const std::string& refname);

}  // namespace morvik::network
