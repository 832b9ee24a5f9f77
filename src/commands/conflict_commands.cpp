// Conflict commands: the changing ones claim the repository folder, do the work of the conflicts
// module, release the claim on every path and word their own outcomes.
#include "commands/conflict_commands.hpp"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "conflicts/conflict_resolution.hpp"
#include "conflicts/stage_conflict_result.hpp"
#include "equiv/outcome.hpp"

namespace morvik::commands {
namespace {

// The busy claim of a repository folder, released when it goes out of scope.
// TODO(#17): use the shared guarded-operation shape of changing commands once it lands.
class RepositoryClaim {
public:
    static Result<RepositoryClaim> take(app::AppState& state, const std::string& path) {
        if (auto claimed = state.jobs->claim_repository(path); !claimed) return fail(claimed.error());
        return RepositoryClaim{state, path};
    }
    RepositoryClaim(RepositoryClaim&& other) noexcept
        : state_(std::exchange(other.state_, nullptr)), path_(other.path_) {}
    RepositoryClaim(const RepositoryClaim&) = delete;
    RepositoryClaim& operator=(const RepositoryClaim&) = delete;
    RepositoryClaim& operator=(RepositoryClaim&&) = delete;
    ~RepositoryClaim() {
        if (state_) state_->jobs->release_repository(path_);
    }

private:
    RepositoryClaim(app::AppState& state, std::string path) : state_(&state), path_(std::move(path)) {}
    app::AppState* state_;
    std::string path_;
};

nlohmann::ordered_json outcome(std::string message, std::vector<std::string> commands = {}) {
    return equiv::Outcome{std::move(message), std::move(commands)};
}

}  // namespace

Result<conflicts::ConflictFile> conflict_file(const std::string& path, const std::string& file) {
    return conflicts::conflict_file(path, file);
}

Result<nlohmann::ordered_json> save_conflict_result(app::AppState& state, const std::string& path,
                                                    const std::string& file, const std::string& content) {
    auto claim = RepositoryClaim::take(state, path);
    if (!claim) return fail(claim.error());
    if (auto written = conflicts::write_conflict_result(path, file, content); !written)
        return fail(written.error());
    return outcome(fmt::format("Saved {}.", file));
}

Result<nlohmann::ordered_json> resolve_conflict(app::AppState& state, const std::string& path,
                                                const std::string& file, const std::string& content) {
    // One claim over both steps, so nothing else changes the repository between them.
    auto claim = RepositoryClaim::take(state, path);
    if (!claim) return fail(claim.error());
    if (auto written = conflicts::write_conflict_result(path, file, content); !written)
        return fail(written.error());
    auto staged = conflicts::stage_conflict_result(path, file);
    if (!staged) return fail(staged.error());
    return outcome(fmt::format("Resolved {}.", file), std::move(*staged));
}

Result<nlohmann::ordered_json> take_conflict_side(app::AppState& state, const std::string& path,
                                                  const std::string& file, const std::string& side) {
    auto claim = RepositoryClaim::take(state, path);
    if (!claim) return fail(claim.error());
    auto taken = conflicts::take_side(path, file, side);
    if (!taken) return fail(taken.error());
    return outcome(fmt::format("Resolved {}: took {}.", file, side == "ours" ? "ours" : "theirs"), {*taken});
}

}  // namespace morvik::commands
