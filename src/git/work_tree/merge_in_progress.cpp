// Reading MERGE_HEAD and MERGE_MSG from the git folder.
#include "git/work_tree/merge_in_progress.hpp"

#include <sstream>

#include "core/read_bounded_file.hpp"
#include "core/unicode_text.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/references/branch_iteration.hpp"
#include "git/references/current_head.hpp"

namespace morvik::git {
namespace {

// Room for any message a person writes; MERGE_HEAD needs far less.
constexpr std::uint64_t largest_merge_file = 64ull << 20;

// The git folder's path ends with a slash, so the name is simply appended. In a linked worktree it
// is that worktree's own git folder, where its merge files lie. A failed read of whatever cause
// becomes none.
std::optional<std::string> read_git_file(git_repository* repo, const char* name) {
    auto bytes = read_bounded_file(std::string(git_repository_path(repo)) + name, largest_merge_file);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

std::string merge_message(git_repository* repo) {
    auto text = read_git_file(repo, "MERGE_MSG");
    if (!text || !is_valid_utf8(*text)) return {};
    std::string joined;
    auto lines = merge_message_lines(*text);
    // The line break goes before each line but the first, so "a" and "b" give "a\nb". Blank lines
    // left at the end once the comments are gone fall to the trim.
    for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    return trim(joined);
}

// Only the view moves forward; the characters stay where they are. The prefix must not be empty,
// since each text starts with the empty one and the loop would not end.
void strip_repeated(std::string_view& text, std::string_view prefix) {
    while (text.starts_with(prefix)) text.remove_prefix(prefix.size());
}

// The first branch, local or remote-tracking, that points straight at the commit.
std::optional<std::string> branch_at(git_repository* repo, const git_oid& commit) {
    std::optional<std::string> found;
    auto walked = for_each_branch(repo, GIT_BRANCH_ALL, {}, [&](git_reference* branch) -> Status {
        const git_oid* target = git_reference_target(branch);
        // Returning success keeps the walk going, so once a branch is found the rest are passed
        // over one by one. A symbolic reference such as origin/HEAD has no direct target and is
        // skipped.
        if (found || target == nullptr || !git_oid_equal(target, &commit)) return {};
        found = readable_branch_name(branch);
        return {};
    });
    // A walk that breaks off is not reported: a branch found before that still counts, and
    // libgit2's error is cleared so that it is not taken for a later call's.
    if (!walked) git_error_clear();
    return found;
}

}  // namespace

// "a\r\n#b\nc" gives "a" and "c". A line break at the very end adds no empty line, because the
// loop stops once nothing is left, and a "\r" on a last line without "\n" stays.
std::vector<std::string> merge_message_lines(std::string_view text) {
    std::vector<std::string> kept;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (!line.starts_with('#')) kept.emplace_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return kept;
}

std::vector<git_oid> read_merge_head_ids(git_repository* repo) {
    std::vector<git_oid> ids;
    auto text = read_git_file(repo, "MERGE_HEAD");
    if (!text) return ids;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with('\r')) line.pop_back();
        git_oid id;
        // The length is checked before parsing because git_oid_fromstr reads a fixed number of
        // digits: a shorter line is turned away without being parsed, and a longer one is not
        // accepted for its beginning.
        if (line.size() == GIT_OID_HEXSZ && git_oid_fromstr(&id, line.c_str()) == 0)
            ids.push_back(id);
        else
            git_error_clear();
    }
    return ids;
}

std::optional<std::string> merge_source_of_line(std::string_view line) {
    if (line.size() < 6 || !line.starts_with("Merge ")) return std::nullopt;
    std::string_view rest = line.substr(6);
    // Cuts at the last " into ", which drops the target branch from "Merge branch 'dev' into
    // main".
    if (auto into = rest.rfind(" into "); into != std::string_view::npos) rest = rest.substr(0, into);
    // This prefix has to go first: "remote-tracking branch 'origin/dev'" becomes "branch
    // 'origin/dev'", then "origin/dev" once the quotes are off. In the other order "branch " would
    // remain, and its space would make the result none.
    strip_repeated(rest, "remote-tracking ");
    strip_repeated(rest, "branch ");
    while (rest.starts_with('\'')) rest.remove_prefix(1);
    while (rest.ends_with('\'')) rest.remove_suffix(1);
    // A space left over means that no single branch is named: "Merge branches 'a' and 'b'" keeps
    // its words and gives none.
    if (rest.empty() || rest.find(' ') != std::string_view::npos) return std::nullopt;
    return std::string(rest);
}

std::optional<MergeInProgress> merge_in_progress(git_repository* repo) {
    if (git_repository_state(repo) != GIT_REPOSITORY_STATE_MERGE) return std::nullopt;
    auto ids = read_merge_head_ids(repo);
    if (ids.empty()) return std::nullopt;
    // A merge of several branches lists several ids; the source is told from the first alone.
    const git_oid& merged = ids.front();
    MergeInProgress merge;
    merge.source_id = oid_text(merged);
    merge.target = current_head(repo).branch;
    merge.message = merge_message(repo);
    // A view into merge.message, which must not change while the view is in use. Without a line
    // break, find gives npos and substr takes the whole message.
    std::string_view first_line = std::string_view(merge.message).substr(0, merge.message.find('\n'));
    // The message is asked first, as it names what was merged even if that branch has since moved
    // or gone; then a branch at the commit, then the short id.
    if (auto named = merge_source_of_line(first_line))
        merge.source = *named;
    else if (auto branch = branch_at(repo, merged))
        merge.source = *branch;
    else
        merge.source = merge.source_id.substr(0, 7);
    return merge;
}

}  // namespace morvik::git
