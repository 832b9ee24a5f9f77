// The references the program kept under refs/morvik/ before an operation would have lost work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"

namespace morvik::git {

// Where each kind is kept; the stamp follows the prefix (a branch backup puts the branch name and
// "/" between). Stash backups live apart from branch backups, so a branch named "stash" can never
// be taken for one.
constexpr std::string_view kept_work_prefix = "refs/morvik/wip/";
constexpr std::string_view kept_stash_prefix = "refs/morvik/stash/";
constexpr std::string_view kept_branch_prefix = "refs/morvik/backup/";

enum class KeptKind { Branch, Stash, Work };

struct KeptRef {
    std::string refname;
    KeptKind kind = KeptKind::Work;
    std::optional<std::string> branch;  // for a branch backup
    std::int64_t time = 0;              // the stamp's whole seconds
    std::string id;                     // the commit it peels to
    std::string summary;
    friend bool operator==(const KeptRef&, const KeptRef&) = default;
};

// The kind and branch a name stands for, and its stamp in milliseconds; none for a name that is
// not one the program keeps (no stamp, no branch part, another form).
struct KeptName {
    KeptKind kind;
    std::optional<std::string> branch;
    std::int64_t stamp_ms;
};
std::optional<KeptName> classify_kept_name(std::string_view refname);

// The stamp's number: the text before its first "-", decimal, at most one leading "+", within a
// signed 64-bit integer.
std::optional<std::int64_t> read_kept_stamp(std::string_view stamp);

// Every kept reference, newest first (the same second: greater name first); names that are not
// kept forms or do not peel to a commit are left out. Errors: those of open_repo_at, libgit2's text.
Result<std::vector<KeptRef>> list_kept(const std::string& path);

constexpr auto json_shape(json::Tag<KeptKind>) {
    return json::choices<KeptKind>(
        "KeptKind", {{"branch", KeptKind::Branch}, {"stash", KeptKind::Stash}, {"work", KeptKind::Work}});
}

constexpr auto json_shape(json::Tag<KeptRef>) {
    using json::field;
    return json::record<KeptRef>("KeptRef", field("refname", &KeptRef::refname),
                                 field("kind", &KeptRef::kind), field("branch", &KeptRef::branch),
                                 field("time", &KeptRef::time), field("id", &KeptRef::id),
                                 field("summary", &KeptRef::summary));
}

}  // namespace morvik::git
