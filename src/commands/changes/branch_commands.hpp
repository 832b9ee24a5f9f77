// Branch and tag command bodies: each engine operation under the repository's claim.
#pragma once

#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "jobs/job_registry.hpp"

namespace morvik::commands {

// Claims the folder, makes the branch and answers its accepted name with `git branch {name} {at}`.
Result<equiv::Outcome> run_create_branch(jobs::JobRegistry& jobs, const std::string& path,
                                         const std::string& name, const std::string& at);
Result<equiv::Outcome> create_branch(app::AppState& state, const std::string& path, const std::string& name,
                                     const std::string& at);

Result<equiv::Outcome> rename_branch(app::AppState& state, const std::string& path, const std::string& branch,
                                     const std::string& name);
Result<equiv::Outcome> delete_branch(app::AppState& state, const std::string& path,
                                     const std::string& branch);
Result<equiv::Outcome> delete_branches(app::AppState& state, const std::string& path,
                                       const std::vector<std::string>& names);
Result<equiv::Outcome> track_branch(app::AppState& state, const std::string& path, const std::string& branch,
                                    const std::string& upstream);
Result<equiv::Outcome> untrack_branch(app::AppState& state, const std::string& path,
                                      const std::string& branch);

// Claims the folder, makes the tag and answers its accepted name with the line of tag_commands.
Result<equiv::Outcome> run_create_tag(jobs::JobRegistry& jobs, const std::string& path,
                                      const std::string& name, const std::string& at,
                                      const std::string& message, const std::string& tagger_name,
                                      const std::string& tagger_email);
Result<equiv::Outcome> create_tag(app::AppState& state, const std::string& path, const std::string& name,
                                  const std::string& at, const std::string& message,
                                  const std::string& tagger_name, const std::string& tagger_email);
Result<equiv::Outcome> delete_tag(app::AppState& state, const std::string& path, const std::string& tag);

// The pattern goes to ".git/info/exclude" when `local`, else to ".gitignore".
Result<equiv::Outcome> ignore_pattern(app::AppState& state, const std::string& path,
                                      const std::string& pattern, bool local);

}  // namespace morvik::commands
