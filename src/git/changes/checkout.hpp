// Checkout: HEAD and the work folder moved to a local branch, a commit (detached) or a
// remote-tracking branch, whose local tracking branch is made or reused.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::git {

struct BranchTarget {
    std::string name;  // a local branch's short name
};
struct RemoteTarget {
    std::string name;  // a remote-tracking branch's short name, "origin/main"
};
struct CommitTarget {
    std::string id;  // any revision text that leads to a commit
};
using CheckoutTarget = std::variant<BranchTarget, RemoteTarget, CommitTarget>;

struct CheckoutOutcome {
    std::optional<std::string> branch;  // the branch HEAD is on afterwards; none for a commit
    std::string head;                   // the full id of the commit checked out
    bool created = false;               // a local branch was made from a remote target
    bool unchanged = false;             // HEAD was at the target already
    std::vector<std::string> commands;
    std::optional<std::string> note;  // the submodule follow-up's text, set by the command
};

// Errors, in the order checked: the open texts, "a bare repository has no working tree",
// "another operation (merge, rebase, …) is in progress", "no such branch: {name}", "not a remote
// branch: {name}", "no such commit", "{branch} is checked out in another worktree, {folder}: open
// that one instead", checkout_tree_safely's, libgit2's message from moving HEAD.
Result<CheckoutOutcome> checkout_target(const std::string& path, const CheckoutTarget& target);

constexpr auto json_shape(json::Tag<BranchTarget>) {
    return json::record<BranchTarget>("BranchTarget", json::field("name", &BranchTarget::name));
}
constexpr auto json_shape(json::Tag<RemoteTarget>) {
    return json::record<RemoteTarget>("RemoteTarget", json::field("name", &RemoteTarget::name));
}
constexpr auto json_shape(json::Tag<CommitTarget>) {
    return json::record<CommitTarget>("CommitTarget", json::field("id", &CommitTarget::id));
}
constexpr auto json_shape(json::Tag<CheckoutTarget>) {
    return json::tagged<CheckoutTarget>("CheckoutTarget", "kind", {"branch", "remote", "commit"});
}
constexpr auto json_shape(json::Tag<CheckoutOutcome>) {
    using json::field;
    return json::record<CheckoutOutcome>(
        "CheckoutOutcome", field("branch", &CheckoutOutcome::branch), field("head", &CheckoutOutcome::head),
        field("created", &CheckoutOutcome::created), field("unchanged", &CheckoutOutcome::unchanged),
        field("commands", &CheckoutOutcome::commands),
        field("note", &CheckoutOutcome::note).omit_when_none());
}

}  // namespace morvik::git
