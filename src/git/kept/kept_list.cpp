// Listing kept references: a glob walk under refs/morvik/, each name classified and stamped.
#include "git/kept/kept_list.hpp"

#include <git2.h>

#include <algorithm>
#include <charconv>

#include "core/unicode_text.hpp"
#include "git/base/commit_texts.hpp"
#include "git/base/git_error.hpp"
#include "git/base/handles.hpp"
#include "git/base/oid_text.hpp"
#include "git/opening/open_repo.hpp"
#include "git/references/reference_iteration.hpp"

namespace morvik::git {
namespace {

// All three name forms end here, so a stamp that does not read makes the whole name unknown,
// whatever its prefix.
std::optional<KeptName> stamped(KeptKind kind, std::optional<std::string> branch, std::string_view stamp) {
    auto ms = read_kept_stamp(stamp);
    if (!ms) return std::nullopt;
    return KeptName{kind, std::move(branch), *ms};
}

std::optional<KeptRef> kept_ref_of(git_reference* ref) {
    const char* name = git_reference_name(ref);
    if (!is_valid_utf8(name)) return std::nullopt;
    auto kept = classify_kept_name(name);
    if (!kept) return std::nullopt;
    git_object* raw = nullptr;
    if (git_reference_peel(&raw, ref, GIT_OBJECT_COMMIT) < 0) {
        git_error_clear();  // a reference that leads to no commit is left out
        return std::nullopt;
    }
    Object commit{raw};
    // The cast below holds because the peel asked for a commit. The stamp loses its milliseconds:
    // 1700000000999 becomes 1700000000.
    return KeptRef{.refname = name,
                   .kind = kept->kind,
                   .branch = std::move(kept->branch),
                   .time = kept->stamp_ms / 1000,
                   .id = oid_text(*git_object_id(commit.get())),
                   .summary = commit_summary_text(reinterpret_cast<git_commit*>(commit.get()))};
}

}  // namespace

std::optional<std::int64_t> read_kept_stamp(std::string_view stamp) {
    // Without a "-" the whole text is the number. "1700000000000-2" reads as 1700000000000, so
    // numbered duplicates share a stamp, and "-5" leaves nothing to read, so no negative stamp
    // gets through.
    std::string_view number = stamp.substr(0, stamp.find('-'));
    // from_chars takes no plus sign, so one is dropped here; a second one makes the read fail.
    if (number.starts_with('+')) number.remove_prefix(1);
    if (number.empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // An overflowing number sets the error; text after the digits, as in "12ab", leaves `end`
    // short of the end.
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

std::optional<KeptName> classify_kept_name(std::string_view refname) {
    if (refname.starts_with(kept_work_prefix))
        return stamped(KeptKind::Work, std::nullopt, refname.substr(kept_work_prefix.size()));
    if (refname.starts_with(kept_stash_prefix))
        return stamped(KeptKind::Stash, std::nullopt, refname.substr(kept_stash_prefix.size()));
    if (!refname.starts_with(kept_branch_prefix)) return std::nullopt;
    std::string_view rest = refname.substr(kept_branch_prefix.size());
    // The last slash is the one that counts, as branch names may hold slashes: "feature/x/1700"
    // gives the branch "feature/x" and the stamp "1700".
    auto slash = rest.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;  // no branch part
    return stamped(KeptKind::Branch, std::string(rest.substr(0, slash)), rest.substr(slash + 1));
}

Result<std::vector<KeptRef>> list_kept(const std::string& path) {
    auto repo = open_repo_at(path);
    if (!repo) return std::unexpected(repo.error());
    std::vector<KeptRef> kept;
    // The glob is wider than the kept forms; kept_ref_of drops what does not belong, without
    // ending the walk.
    auto walked =
        for_each_reference_matching(repo->get(), "refs/morvik/*", [&](git_reference* ref) -> Status {
            if (auto entry = kept_ref_of(ref)) kept.push_back(std::move(*entry));
            return {};
        });
    if (!walked) return std::unexpected(walked.error());
    // Times are whole seconds, so ties are common enough to need the name. Names compare as text:
    // in the same second "wip" comes before "stash", and "stash" before "backup".
    std::sort(kept.begin(), kept.end(), [](const KeptRef& a, const KeptRef& b) {
        if (a.time != b.time) return a.time > b.time;
        return a.refname > b.refname;
    });
    return kept;
}

}  // namespace morvik::git
