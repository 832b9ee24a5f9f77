// Commit command bodies.
#include "commands/changes/commit_commands.hpp"

#include "commands/dispatch/guarded_operation.hpp"
#include "git/changes/commit.hpp"
#include "git/changes/undo_commit.hpp"
#include "jobs/job_registry.hpp"

namespace morvik::commands {

// Makes a commit or undoes the last one, each as one run_guarded call. create_commit takes the job
// registry out of the state and passes it to run_create_commit, which needs nothing else from the
// state and so can be called without an AppState.
Result<equiv::Outcome> run_create_commit(jobs::JobRegistry& jobs, const std::string& path,
                                         const std::string& summary, const std::string& description,
                                         const std::string& author_name, const std::string& author_email) {
    // The return type is spelled out because fail(...) and the Outcome below have different types,
    // so the lambda's type could not be deduced.
    return run_guarded(jobs, path, [&]() -> Result<equiv::Outcome> {
        auto id = git::commit(path, summary, description, author_name, author_email);
        if (!id) return fail(id.error());
        // Reached only once the commit exists; the command text is built from the same four values
        // that were given to git::commit.
        return equiv::Outcome{*id, {git::commit_commands(summary, description, author_name, author_email)}};
    });
}

Result<equiv::Outcome> create_commit(app::AppState& state, const std::string& path,
                                     const std::string& summary, const std::string& description,
                                     const std::string& author_name, const std::string& author_email) {
    return run_create_commit(*state.jobs, path, summary, description, author_name, author_email);
}

Result<equiv::Outcome> undo_commit(app::AppState& state, const std::string& path) {
    return run_guarded(*state.jobs, path, [&] { return git::undo_last_commit(path); });
}

}  // namespace morvik::commands
