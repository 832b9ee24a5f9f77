// Branch, tag and ignore-pattern command bodies.
#include "commands/changes/branch_commands.hpp"

#include "commands/dispatch/guarded_operation.hpp"
#include "core/unicode_text.hpp"
#include "equiv/git_command_line.hpp"
#include "git/changes/branch_upstream.hpp"
#include "git/changes/branches.hpp"
#include "git/changes/ignore_pattern.hpp"
#include "git/changes/remove_branches.hpp"
#include "git/changes/tags.hpp"
#include "jobs/job_registry.hpp"

namespace morvik::commands {

// Carries out branch, tag and ignore-pattern changes on the repository at a given path. Each
// command hands run_guarded the job registry, the path and a lambda with the actual git call, and
// answers the Outcome or error that comes back. Most git functions supply the Outcome themselves;
// creating a branch or a tag puts it together here, from the created name and the matching git
// command line. Those two have a run_ form that needs only the job registry, and the command of
// the same name takes the registry from the state.
Result<equiv::Outcome> run_create_branch(jobs::JobRegistry& jobs, const std::string& path,
                                         const std::string& name, const std::string& at) {
    return run_guarded(jobs, path, [&]() -> Result<equiv::Outcome> {
        auto made = git::make_branch(path, name, at);
        if (!made) return fail(made.error());
        // Uses the name make_branch answered, not the one asked for, so the command line names the
        // branch that was really made. The start point is trimmed only for this text: with "fix"
        // and " main " the arguments are branch, fix and main, while make_branch got it untrimmed.
        return equiv::Outcome{*made, {equiv::git_command_line({"branch", *made, trim(at)})}};
    });
}

// Only unwraps the registry; a caller that holds no AppState can use run_create_branch directly.
Result<equiv::Outcome> create_branch(app::AppState& state, const std::string& path, const std::string& name,
                                     const std::string& at) {
    return run_create_branch(*state.jobs, path, name, at);
}

// No return type is needed on the lambda, since its single return passes on what the git function
// answers. The same holds for the other one-line bodies below.
Result<equiv::Outcome> rename_branch(app::AppState& state, const std::string& path, const std::string& branch,
                                     const std::string& name) {
    return run_guarded(*state.jobs, path, [&] { return git::rename_local_branch(path, branch, name); });
}

Result<equiv::Outcome> delete_branch(app::AppState& state, const std::string& path,
                                     const std::string& branch) {
    return run_guarded(*state.jobs, path, [&] { return git::remove_branch(path, branch); });
}

// The whole list goes into one guarded call, so the path is guarded once for all names and not
// once per branch, and there is one Outcome for the lot.
Result<equiv::Outcome> delete_branches(app::AppState& state, const std::string& path,
                                       const std::vector<std::string>& names) {
    return run_guarded(*state.jobs, path, [&] { return git::remove_branches(path, names); });
}

Result<equiv::Outcome> track_branch(app::AppState& state, const std::string& path, const std::string& branch,
                                    const std::string& upstream) {
    return run_guarded(*state.jobs, path, [&] { return git::set_upstream(path, branch, upstream); });
}

// Takes no upstream name, unlike track_branch: the branch alone tells which setting to remove.
Result<equiv::Outcome> untrack_branch(app::AppState& state, const std::string& path,
                                      const std::string& branch) {
    return run_guarded(*state.jobs, path, [&] { return git::unset_upstream(path, branch); });
}

Result<equiv::Outcome> run_create_tag(jobs::JobRegistry& jobs, const std::string& path,
                                      const std::string& name, const std::string& at,
                                      const std::string& message, const std::string& tagger_name,
                                      const std::string& tagger_email) {
    // The explicit return type lets the lambda return both a failure and an Outcome.
    return run_guarded(jobs, path, [&]() -> Result<equiv::Outcome> {
        auto made = git::make_tag(path, name, at, message, tagger_name, tagger_email);
        if (!made) return fail(made.error());
        // tag_commands gets the same message and tagger values as make_tag, so the text shown
        // matches the tag created; only the name is replaced by the one make_tag answered.
        return equiv::Outcome{*made, {git::tag_commands(*made, at, message, tagger_name, tagger_email)}};
    });
}

Result<equiv::Outcome> create_tag(app::AppState& state, const std::string& path, const std::string& name,
                                  const std::string& at, const std::string& message,
                                  const std::string& tagger_name, const std::string& tagger_email) {
    return run_create_tag(*state.jobs, path, name, at, message, tagger_name, tagger_email);
}

// Deletes by tag name alone and, unlike delete_branches, takes one name for each call.
Result<equiv::Outcome> delete_tag(app::AppState& state, const std::string& path, const std::string& tag) {
    return run_guarded(*state.jobs, path, [&] { return git::remove_tag(path, tag); });
}

Result<equiv::Outcome> ignore_pattern(app::AppState& state, const std::string& path,
                                      const std::string& pattern, bool local) {
    // Turns the flag into the named choice of file before the guarded call; the lambda captures it
    // by reference, so it must outlive that call.
    const auto file = local ? git::IgnoreFile::Local : git::IgnoreFile::Shared;
    return run_guarded(*state.jobs, path, [&] { return git::add_ignore_pattern(path, pattern, file); });
}

}  // namespace morvik::commands
