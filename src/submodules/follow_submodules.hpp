// Bringing submodules along: after an operation moved HEAD (the ones that were in step before), or
// for the update job (the chosen paths, or every one that needs it). Worded as one message with
// the equivalent command lines.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "equiv/outcome.hpp"
#include "submodules/submodule_update.hpp"

namespace morvik::submodules {

// The rows read before an operation.
struct SyncedBefore {
    std::vector<git::SubmoduleRow> rows;
};

// Submodule paths as the rows write them; empty: every one that needs it.
struct Paths {
    std::vector<std::string> paths;
};

using SubmoduleSelection = std::variant<SyncedBefore, Paths>;

// Not set up, moved, or changed with another commit than the recorded one.
bool submodule_needs_follow(const git::SubmoduleRow& row);

// The operation changed the row's recorded commit and nothing else moved it since.
bool was_in_sync_before(const std::vector<git::SubmoduleRow>& before, const git::SubmoduleRow& now);

// Never fails: what goes wrong is told in the message, or leaves it empty.
equiv::Outcome follow_submodules(const std::string& path, const SubmoduleSelection& selection,
                                 const SubmoduleNetwork& network);

// After an operation that moved HEAD: when a row read before it was in step, follow_submodules
// with those rows; a non-empty message joins the operation's after one blank and its command lines
// follow the operation's. Otherwise the outcome stays as it was.
equiv::Outcome follow_after_operation(const std::string& path, const std::vector<git::SubmoduleRow>& before,
                                      const SubmoduleNetwork& network, equiv::Outcome outcome);

}  // namespace morvik::submodules
