// Reading one conflicted path: its entries, the labels and commits of its sides, its kind, and
// for a text file the regions and the result saved in the work tree.
#include "conflicts/conflict_file.hpp"

#include <fmt/format.h>

#include "conflicts/conflict_entries.hpp"
#include "conflicts/conflict_repository.hpp"
#include "conflicts/conflict_versions.hpp"
#include "conflicts/work_tree_file.hpp"
#include "core/unicode_text.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/work_tree/merge_in_progress.hpp"

namespace morvik::conflicts {
namespace {

// No id gives an empty text, so a side without a known commit still gets its label.
std::string short_commit_id(const std::optional<git_oid>& id) {
    return id ? git::oid_text(*id).substr(0, 7) : std::string{};
}

std::optional<git_oid> head_commit(git_repository* repo) {
    git_object* raw = nullptr;
    // The ^{commit} suffix peels HEAD to a commit. On a branch with no commit yet this fails,
    // which counts as "no head" rather than an error; the library's message is cleared so that no
    // later failure reports it.
    if (git_revparse_single(&raw, repo, "HEAD^{commit}") < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::Object commit{raw};
    return *git_object_id(commit.get());
}

std::optional<git_oid> merged_commit(git_repository* repo, const std::optional<git::MergeInProgress>& merge) {
    if (!merge) return std::nullopt;
    git_oid id;
    git_commit* raw = nullptr;
    // Parsing the id only proves its form; the lookup proves that the commit exists in this
    // repository. The handle below is kept just to free what the lookup returned.
    if (git_oid_fromstr(&id, merge->source_id.c_str()) < 0 || git_commit_lookup(&raw, repo, &id) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    git::Commit commit{raw};
    return id;
}

// Histories without a common ancestor give nullopt, as does a missing side.
std::optional<git_oid> merge_base_of(git_repository* repo, const std::optional<git_oid>& head,
                                     const std::optional<git_oid>& merged) {
    if (!head || !merged) return std::nullopt;
    git_oid base;
    if (git_merge_base(&base, repo, &*head, &*merged) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return base;
}

// Nothing here can fail the read. With no merge in progress the labels fall back to "ours" and
// "theirs", and the commits of theirs and of the base stay empty, since both depend on the merge's
// source.
void label_sides(git_repository* repo, ConflictFile& out) {
    auto merge = git::merge_in_progress(repo);
    auto head = head_commit(repo);
    auto merged = merged_commit(repo, merge);
    out.ours = {merge && merge->target ? *merge->target : "ours", short_commit_id(head)};
    out.theirs = {merge ? merge->source : "theirs", short_commit_id(merged)};
    out.base = {"merge base", short_commit_id(merge_base_of(repo, head, merged))};
}

// A line, cut at line feeds with one carriage return before the feed dropped, that is exactly
// "<<<<<<<" or begins with "<<<<<<< ".
bool has_conflict_markers(std::string_view text) {
    while (!text.empty()) {
        auto feed = text.find('\n');
        auto line = text.substr(0, feed);
        // A last line without a feed keeps its carriage return, so "<<<<<<<\r" at the very end is
        // no marker.
        if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (line == "<<<<<<<" || line.starts_with("<<<<<<< ")) return true;
        if (feed == std::string_view::npos) break;
        text.remove_prefix(feed + 1);
    }
    return false;
}

std::string with_line_feeds(std::string text) {
    std::string out;
    out.reserve(text.size());
    // Only a carriage return directly before a feed goes: "a\r\nb\rc" becomes "a\nb\rc", and
    // "\r\r\n" becomes "\r\n".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// Every failure gives nullopt, so an unreadable work file never stops the conflict from opening.
// Text that still has an opening marker is not taken as a result.
std::optional<std::string> saved_result(const ConflictRepository& opened, const std::string& file) {
    auto target = check_work_tree_path(opened.work_tree, git_repository_path(opened.repo.get()), file);
    if (!target) return std::nullopt;
    auto bytes = read_work_file(*target);
    if (!bytes || !is_valid_utf8(*bytes) || has_conflict_markers(*bytes)) return std::nullopt;
    return with_line_feeds(std::move(*bytes));
}

}  // namespace

Result<ConflictFile> conflict_file(const std::string& folder, const std::string& file) {
    auto opened = open_conflict_repository(folder);
    if (!opened) return fail(opened.error());
    // Borrowed from `opened`, which must outlive each use of it.
    git_repository* repo = opened->repo.get();
    auto index = read_repository_index(repo);
    if (!index) return fail(index.error());
    auto entries = find_conflict(index->get(), file);
    if (!entries) return fail(entries.error());

    ConflictFile out;
    label_sides(repo, out);
    out.path = file;
    auto versions = read_conflict_versions(repo, *entries);
    out.kind = versions.kind;
    // The other kinds return with labels and path set, but with no regions or saved result and the
    // default line ending.
    if (out.kind != ConflictKind::Text) return out;

    out.eol = text_eol(versions.ours);
    // An empty version counts as ending in a newline: "" and "a\n" give true, "a" gives false.
    out.final_newline = versions.ours.empty() || versions.ours.ends_with('\n');
    auto regions = build_regions(versions.base, versions.ours, versions.theirs);
    if (!regions) return fail(regions.error());
    out.regions = std::move(*regions);
    out.saved = saved_result(*opened, file);
    return out;
}

}  // namespace morvik::conflicts
