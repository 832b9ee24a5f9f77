// The application's side of the agent tools: every tool call reaches the library, the rules, the
// job registry and the window only through this interface.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "git/history/commits_to_push.hpp"
#include "lfs/lock_action.hpp"
#include "library/agent_repo_views.hpp"
#include "network/fetch_summary.hpp"

namespace morvik::agent_tools {

// One repository the current agent may reach; after worktree resolution its path and place are
// those of the linked worktree.
using AgentRepo = library::AgentRepoView;

struct Identity {
    std::string name;
    std::string email;
};

// What a fetch of origin for an agent brought, and its equivalent command line.
struct OriginFetch {
    network::FetchSummary summary;
    std::vector<std::string> commands;
};

using ClaimedWork = std::function<Result<nlohmann::json>()>;
// Brings along what follows an operation that may have moved HEAD: its message (possibly empty)
// and command lines.
using FollowUp = std::function<equiv::Outcome()>;

class AgentHost {
public:
    virtual ~AgentHost() = default;
    // The repositories open to the current agent, in library order; empty when the library or the
    // rules cannot be read. Never fails.
    virtual std::vector<AgentRepo> open_repositories() const = 0;
    // Fetches the repository's "origin" as an agent job on the calling thread.
    virtual Result<OriginFetch> fetch_origin(const AgentRepo& repo) const = 0;
    // Adds "repo_id" to the detail, appends the current agent's activity entry and tells the window.
    virtual void record_agent_activity(const AgentRepo& repo, nlohmann::json detail) const = 0;
    // The author name and e-mail set on the repository's profile; none unless both are set.
    virtual std::optional<Identity> profile_identity(const AgentRepo& repo) const = 0;
    virtual bool merge_commit_preference(const AgentRepo& repo) const = 0;
    // Runs the work on the calling thread while the repository's path is claimed, waiting for a
    // busy repository; the claim's error text when the wait runs out.
    virtual Result<nlohmann::json> run_claimed(const AgentRepo& repo, const ClaimedWork& work) const = 0;
    // Pushes the listed branch to origin as an agent job on the calling thread; refused when the
    // branch no longer points at the listed head.
    virtual Result<equiv::Outcome> push_job(const AgentRepo& repo, const git::PushCommits& commits,
                                            bool set_upstream) const = 0;
    // Pushes the tag to origin as an agent job on the calling thread.
    virtual Result<equiv::Outcome> push_tag_job(const AgentRepo& repo, const std::string& tag) const = 0;
    // Downloads the Git LFS files of the checked-out commit as an agent job on the calling thread.
    virtual Result<equiv::Outcome> lfs_pull_job(const AgentRepo& repo) const = 0;
    // Runs the lock action against origin's Git LFS server as an agent job on the calling thread;
    // the lock cache holds the server's answer afterwards.
    virtual Result<equiv::Outcome> start_lfs_job(const AgentRepo& repo,
                                                 const lfs::LockAction& action) const = 0;
    // Brings the listed submodules (none: every one that moved or is not set up) to the commits
    // their parents record, as an agent job on the calling thread.
    virtual Result<equiv::Outcome> start_submodules_job(const AgentRepo& repo,
                                                        const std::vector<std::string>& paths) const = 0;
    // Reads the submodules of the folder as they stand before an operation; the answer, called
    // after the operation succeeded, lets those that were in step follow it and checks Git LFS
    // files out again.
    virtual FollowUp prepare_follow_up(const AgentRepo& repo) const = 0;
    // The user's yes or no in a dialog with the title, message, this button and "Cancel"; one
    // dialog at a time.
    virtual bool ask_user(const AgentRepo& repo, const std::string& title, const std::string& message,
                          const std::string& button) const = 0;
};

}  // namespace morvik::agent_tools
