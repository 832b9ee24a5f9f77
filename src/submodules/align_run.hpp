// The working values of one align run, shared by its checks and its steps, and how a failure of
// a step is answered.
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "git/work_tree/submodule_row.hpp"
#include "network/remote_access.hpp"
#include "submodules/align_plan.hpp"

namespace morvik::submodules {

// Steps: worded with what the run did before it (align_failure_text). AsIs: answered unchanged
// (the checks, opening a repository, listing references, anything after the repository's commit).
enum class Wording { Steps, AsIs };

struct AlignFailure {
    std::string text;
    Wording wording = Wording::Steps;
};

using AlignStep = std::expected<void, AlignFailure>;

inline std::unexpected<AlignFailure> align_fail(std::string text, Wording wording = Wording::Steps) {
    return std::unexpected(AlignFailure{std::move(text), wording});
}

struct AlignRun {
    AlignRun(std::string path, const AlignPlan& plan, network::RemoteAccess& access,
             std::function<void(std::string)> progress)
        : path(std::move(path)), plan(plan), access(access), progress(std::move(progress)) {}

    std::string path;  // the repository, as claimed
    const AlignPlan& plan;
    network::RemoteAccess& access;
    std::function<void(std::string)> progress;

    // Set by the checks.
    std::string name, email;     // the identity, trimmed
    std::string summary;         // the message's first line
    std::string description;     // the message's other lines
    std::string branch;          // where the combined commits go
    std::string current_branch;  // the repository's checked-out branch
    std::vector<git::SubmoduleRow> rows;
    std::map<std::string, std::string> chosen;  // submodule path to the full id it goes in at

    // What the run did, in order.
    std::vector<std::string> done;
    std::vector<std::string> commands;
    std::vector<std::string> committed;  // submodules that got a combined commit

    std::string folder_of(const std::string& submodule) const { return path + "/" + submodule; }
};

}  // namespace morvik::submodules
