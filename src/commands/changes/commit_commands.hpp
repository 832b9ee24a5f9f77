// The commit commands: a new commit from the index, and undo of the last commit.
#pragma once

#include <string>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "equiv/outcome.hpp"
#include "jobs/job_registry.hpp"

namespace morvik::commands {

// Claims the folder, commits, and answers the new commit's id as the message with the one line
// of commit_commands; the window words its own sentence from the id.
Result<equiv::Outcome> run_create_commit(jobs::JobRegistry& jobs, const std::string& path,
                                         const std::string& summary, const std::string& description,
                                         const std::string& author_name, const std::string& author_email);

Result<equiv::Outcome> create_commit(app::AppState& state, const std::string& path,
                                     const std::string& summary, const std::string& description,
                                     const std::string& author_name, const std::string& author_email);

// The plain shape around undo_last_commit.
Result<equiv::Outcome> undo_commit(app::AppState& state, const std::string& path);

}  // namespace morvik::commands
