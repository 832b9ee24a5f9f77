// Reading the submodule rows: each submodule opened once, ahead and behind only where they differ.
#include "git/work_tree/read_submodules.hpp"

#include <algorithm>
#include <optional>

#include "core/unicode_text.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/commits/ahead_behind.hpp"
#include "git/opening/open_repo.hpp"
#include "git/work_tree/submodule_names.hpp"
#include "git/work_tree/work_folder_gitlinks.hpp"

namespace morvik::git {
namespace {

// Copies the id, because libgit2's pointer lives only as long as the submodule or reference it
// came from.
std::optional<git_oid> oid_of(const git_oid* oid) {
    if (!oid) return std::nullopt;
    return *oid;
}

std::optional<std::string> text_of(const std::optional<git_oid>& oid) {
    if (!oid) return std::nullopt;
    return oid_text(*oid);
}

// Two missing ids count as the same, while one missing id differs from a present one.
bool same_commit(const std::optional<git_oid>& a, const std::optional<git_oid>& b) {
    if (!a || !b) return !a && !b;
    return git_oid_equal(&*a, &*b) != 0;
}

// The submodule's own repository with its HEAD's target; none when it is not set up.
struct Checkout {
    Repository repo;
    std::optional<git_oid> head;
};

// A failure at any step reads as not set up. That includes a fresh repository whose branch has no
// commit yet, for which git_repository_head fails.
std::optional<Checkout> open_checkout(git_submodule* submodule) {
    git_repository* raw = nullptr;
    if (git_submodule_open(&raw, submodule) < 0) return std::nullopt;
    auto repo = keep_config_writes_local(Repository{raw});
    if (!repo) return std::nullopt;
    git_reference* head_raw = nullptr;
    if (git_repository_head(&head_raw, repo->get()) < 0) return std::nullopt;
    Reference head{head_raw};
    // The target is copied out before `head` is freed at the end of the function.
    return Checkout{std::move(*repo), oid_of(git_reference_target(head.get()))};
}

// The order decides which state wins: a submodule with changes of its own that also stands on
// another commit is kChanged, and only the row's two commit ids and its ahead and behind still
// tell of the move.
std::string state_of(bool set_up, bool changed, bool in_step) {
    if (!set_up) return kNotSetUp;
    if (changed) return kChanged;
    return in_step ? kInSync : kMoved;
}

}  // namespace

void read_submodules(git_repository* repo, const std::string& prefix, std::uint32_t depth,
                     std::vector<SubmoduleRow>& rows) {
    for_each_submodule(
        repo, prefix, [&](git_submodule* submodule, const std::string& raw_name, const std::string& path) {
            // A name that is not UTF-8 is treated as empty, so that the path stands in for it
            // below.
            const std::string name = is_valid_utf8(raw_name) ? raw_name : std::string{};
            SubmoduleRow row;
            row.path = path;
            row.name = name.empty() ? row.path : name;
            if (const char* url = git_submodule_url(submodule); url && is_valid_utf8(url)) row.url = url;
            row.depth = depth;
            const auto recorded = oid_of(git_submodule_head_id(submodule));
            auto checkout = open_checkout(submodule);
            const auto checked_out = checkout ? checkout->head : std::nullopt;
            // libgit2's submodule status would diff nested submodules through its leaking look-ups.
            const bool changed = checkout && submodule_has_own_changes(checkout->repo.get());
            if (checkout && recorded && checked_out && !same_commit(recorded, checked_out)) {
                // Counted in the submodule's own repository, where its commits are. HEAD goes
                // first and the recorded commit second; swapping them would swap ahead and behind.
                // If no counts come back, the row keeps both fields as they were.
                if (auto counts = ahead_behind(checkout->repo.get(), *checked_out, *recorded)) {
                    row.ahead = counts->ahead;
                    row.behind = counts->behind;
                }
            }
            // When the submodule is set up but the parent records no commit for it, the two ids
            // differ and an unchanged checkout is kMoved.
            row.state = state_of(checkout.has_value(), changed, same_commit(recorded, checked_out));
            row.recorded = text_of(recorded);
            row.checked_out = text_of(checked_out);
            // Built before the row is moved away in the next step. For the path "libs/a" it is
            // "libs/a/", which the nested call puts in front of its own paths.
            const std::string nested_prefix = row.path + "/";
            rows.push_back(std::move(row));
            // Runs after the parent's row is in, which puts nested rows right behind it. The
            // checkout stays open until the nested call returns.
            if (checkout) read_submodules(checkout->repo.get(), nested_prefix, depth + 1, rows);
        });
}

Result<std::vector<SubmoduleRow>> list_submodules(const std::string& path) {
    auto repo = open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    std::vector<SubmoduleRow> rows;
    read_submodules(repo->get(), "", 1, rows);
    return rows;
}

// The pointer leads into `rows` and is void once the vector is changed or gone. If several rows
// share the path, the first one is given.
const SubmoduleRow* find_row(const std::vector<SubmoduleRow>& rows, const std::string& path) {
    auto it =
        std::find_if(rows.begin(), rows.end(), [&](const SubmoduleRow& row) { return row.path == path; });
    return it == rows.end() ? nullptr : &*it;
}

}  // namespace morvik::git
