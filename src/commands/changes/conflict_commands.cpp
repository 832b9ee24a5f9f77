// Conflict commands: the changing ones claim the repository folder, do the work of the conflicts
// module, release the claim on every path and word their own outcomes.
#include "commands/changes/conflict_commands.hpp"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "commands/dispatch/guarded_operation.hpp"
#include "conflicts/conflict_resolution.hpp"
#include "equiv/outcome.hpp"
#include "git/changes/stage.hpp"
#include "lfs/clean_to_pointer.hpp"

namespace morvik::commands {
namespace {

// Answers the merge editor's actions, with JSON for the changing ones: each takes a claim, does
// its steps and words a message, which this helper wraps in an equiv::Outcome that converts to
// JSON on return. The claim is a local object, so an early error return lets go of it as well.
// Saving only writes the file, resolving writes and then stages it, and taking a side leaves both
// to the conflicts module.
nlohmann::ordered_json outcome(std::string message, std::vector<std::string> commands = {}) {
    return equiv::Outcome{std::move(message), std::move(commands)};
}

}  // namespace

Result<conflicts::ConflictFile> conflict_file(const std::string& path, const std::string& file) {
    return conflicts::conflict_file(path, file);
}

Result<nlohmann::ordered_json> save_conflict_result(app::AppState& state, const std::string& path,
                                                    const std::string& file, const std::string& content) {
    auto claim = RepositoryClaim::take(*state.jobs, path);
    if (!claim) return fail(claim.error());
    if (auto written = conflicts::write_conflict_result(path, file, content); !written)
        return fail(written.error());
    return outcome(fmt::format("Saved {}.", file));
}

Result<nlohmann::ordered_json> resolve_conflict(app::AppState& state, const std::string& path,
                                                const std::string& file, const std::string& content) {
    // One claim over both steps, so nothing else changes the repository between them.
    auto claim = RepositoryClaim::take(*state.jobs, path);
    if (!claim) return fail(claim.error());
    // Comes before the write, so that an index already locked is reported while the conflicted
    // file still has its old content.
    if (auto free = conflicts::require_index_unlocked(path); !free) return fail(free.error());
    if (auto written = conflicts::write_conflict_result(path, file, content); !written)
        return fail(written.error());
    // Stages this one path only, after the write, because staging reads the content from the work
    // tree. The LFS clean filter is the one stage_paths uses, so a resolved file is staged the
    // same way as any other.
    auto staged = git::stage(path, {file}, lfs::lfs_clean_filter());
    if (!staged) return fail(staged.error());
    return outcome(fmt::format("Resolved {}.", file), std::move(staged->commands));
}

Result<nlohmann::ordered_json> take_conflict_side(app::AppState& state, const std::string& path,
                                                  const std::string& file, const std::string& side) {
    auto claim = RepositoryClaim::take(*state.jobs, path);
    if (!claim) return fail(claim.error());
    auto taken = conflicts::take_side(path, file, side);
    if (!taken) return fail(taken.error());
    // Worded only after take_side has succeeded: file "a.txt" with side "ours" gives "Resolved
    // a.txt: took ours.", and the text take_side returned becomes the single command line.
    return outcome(fmt::format("Resolved {}: took {}.", file, side == "ours" ? "ours" : "theirs"), {*taken});
}

}  // namespace morvik::commands
