// Bringing submodules to the commits their parent records, in-process with the program's SSH
// credentials and host-key checks: the chosen ones for the follow-up and the update job, every one
// for a clone.
#pragma once

#include <git2.h>

#include <functional>
#include <string>
#include <vector>

#include "git/work_tree/submodule_row.hpp"
#include "network/remote_access.hpp"

namespace morvik::submodules {

// What a network operation on a submodule needs; a command without a job passes a provider that
// never has a passphrase and an asker that never asks. Host-key events go to its working copy.
using SubmoduleNetwork = network::RemoteAccess;

struct SubmoduleUpdateContext {
    SubmoduleNetwork network;
    std::vector<std::string> chosen;      // full paths; may be empty
    std::vector<git::SubmoduleRow> rows;  // the top repository's rows before the update
    std::vector<std::string> updated;
    std::vector<std::string> left;
    std::vector<std::string> commands;
};

// Updates the chosen submodules of `repo` and, below an updated one, its nested submodules that
// are not set up or moved. A chosen submodule with changes of its own is left with a reason. The
// top call passes "" and false.
void update_chosen_submodules(git_repository* repo, const std::string& prefix, bool parent_updated,
                              SubmoduleUpdateContext& context);

// A clone's last step: every submodule at every level, counted; a failure is a warning and its
// nested submodules are not tried.
void update_submodules_recursively(git_repository* repo, const std::string& prefix,
                                   const SubmoduleNetwork& network,
                                   const std::function<void(const std::string&)>& progress,
                                   std::uint64_t& counter, std::vector<std::string>& warnings);

}  // namespace morvik::submodules
