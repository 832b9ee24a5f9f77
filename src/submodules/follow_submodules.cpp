// Choosing the submodules to bring along and wording what their update did.
#include "submodules/follow_submodules.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/unicode_text.hpp"
#include "git/opening/open_repo.hpp"
#include "git/work_tree/read_submodules.hpp"

namespace morvik::submodules {
namespace {

// Picks submodules that aren't at their recorded commit, has them updated and words the result. A
// selection is either the rows from before an operation, explicit paths, or an empty path list
// meaning all that need it. follow_submodules reads the rows afresh, chooses from them and hands
// both to the update through a context, which collects the updated paths, those left alone and the
// commands. follow_after_operation adds that result to the operation's own outcome.
std::vector<git::SubmoduleRow> rows_now(const std::string& path) {
    std::vector<git::SubmoduleRow> rows;
    if (auto repo = git::open_repo_at(path)) git::read_submodules(repo->get(), "", 1, rows);
    return rows;
}

std::vector<std::string> chosen_paths(const SubmoduleSelection& selection,
                                      const std::vector<git::SubmoduleRow>& now) {
    std::vector<std::string> chosen;
    if (const auto* synced = std::get_if<SyncedBefore>(&selection)) {
        for (const auto& row : now)
            if (row.state == git::kMoved && was_in_sync_before(synced->rows, row)) chosen.push_back(row.path);
        return chosen;
    }
    const auto& paths = std::get<Paths>(selection).paths;
    // Named paths are passed on as given, without asking whether they need an update.
    if (!paths.empty()) return paths;
    for (const auto& row : now)
        if (submodule_needs_follow(row)) chosen.push_back(row.path);
    return chosen;
}

std::string count_of(std::size_t count) {
    return count == 1 ? std::string("1 submodule") : fmt::format("{} submodules", count);
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : separator) + part;
    return out;
}

// Either sentence is left out when its list is empty, so a run that neither updated nor left
// anything gives an empty message, which follow_after_operation tests for.
std::string message_of(const SubmoduleUpdateContext& context, const char* verb) {
    std::string message;
    if (!context.updated.empty())
        message =
            fmt::format("{} {}: {}.", verb, count_of(context.updated.size()), joined(context.updated, ", "));
    if (!context.left.empty()) {
        if (!message.empty()) message += ' ';
        message += fmt::format("Left as {}: {}.", context.left.size() == 1 ? "it is" : "they are",
                               joined(context.left, "; "));
    }
    return message;
}

}  // namespace

bool submodule_needs_follow(const git::SubmoduleRow& row) {
    if (row.state == git::kNotSetUp || row.state == git::kMoved) return true;
    // A submodule with changes counts only when its commit differs as well; changed files at the
    // recorded commit are no reason to follow.
    return row.state == git::kChanged && row.checked_out != row.recorded;
}

bool was_in_sync_before(const std::vector<git::SubmoduleRow>& before, const git::SubmoduleRow& now) {
    return std::any_of(before.begin(), before.end(), [&](const git::SubmoduleRow& row) {
        // True when only the record moved: recorded A and checked out A before, recorded B and
        // still checked out A now. If the checkout moved too, the submodule is left alone.
        return row.path == now.path && row.state == git::kInSync && row.recorded != now.recorded &&
               row.checked_out == now.checked_out;
    });
}

equiv::Outcome follow_submodules(const std::string& path, const SubmoduleSelection& selection,
                                 const SubmoduleNetwork& network) {
    const bool after_operation = std::holds_alternative<SyncedBefore>(selection);
    auto now = rows_now(path);
    auto chosen = chosen_paths(selection, now);
    if (chosen.empty()) {
        // After an operation there is nothing to say, so the outcome stays empty; a direct request
        // gets an answer.
        if (after_operation) return {};
        return {"Every submodule is at its recorded commit already.", {}};
    }
    auto repo = git::open_repo_at(path);
    if (!repo) return {};
    // The chosen paths were worked out from now above, so the rows can be moved into the context
    // here.
    SubmoduleUpdateContext context{network, std::move(chosen), std::move(now), {}, {}, {}};
    update_chosen_submodules(repo->get(), "", false, context);
    return {message_of(context, after_operation ? "Submodules followed" : "Updated"),
            std::move(context.commands)};
}

equiv::Outcome follow_after_operation(const std::string& path, const std::vector<git::SubmoduleRow>& before,
                                      const SubmoduleNetwork& network, equiv::Outcome outcome) {
    const bool any_in_sync = std::any_of(
        before.begin(), before.end(), [](const git::SubmoduleRow& row) { return row.state == git::kInSync; });
    // Only a row that was in sync before can be picked, so without one the rows needn't be read
    // again.
    if (!any_in_sync) return outcome;
    auto followed = follow_submodules(path, SyncedBefore{before}, network);
    if (followed.message.empty()) return outcome;
    // The trim removes the joining space when the operation had no message of its own.
    outcome.message = trim(outcome.message + " " + followed.message);
    for (auto& line : followed.commands) outcome.commands.push_back(std::move(line));
    return outcome;
}

}  // namespace morvik::submodules
