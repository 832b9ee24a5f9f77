// Tags lined up against the remotes: what each remote's last check saw of every tag.
#pragma once

#include <git2.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/result.hpp"
#include "git/references/reference_list.hpp"
#include "git/references/remote_check.hpp"
#include "git/snapshot/remote_branch_table.hpp"

namespace morvik::git {

enum class TagState { Same, Missing, Different, Unchecked };

struct TagCell {
    TagState state = TagState::Unchecked;
    std::optional<std::string> server_commit;  // only for "different"
    friend bool operator==(const TagCell&, const TagCell&) = default;
};

struct TagRow {
    std::string name;
    std::string commit;          // the commit the tag leads to, through annotated tags
    std::vector<TagCell> cells;  // one per remote, in remote order
    friend bool operator==(const TagRow&, const TagRow&) = default;
};

// Every tag by name with the commit it leads to through annotated tags (none for a tag of a tree
// or a blob), from one walk over the tag references: the peeled id of git's packed-refs file where
// it records one, a commit the commit-graph lists, else the objects. Error: libgit2's text.
using TagCommits = std::map<std::string, std::optional<std::string>>;
// `refs`: the references where the caller read them.
Result<TagCommits> read_tag_commits(git_repository* repo, const ReferenceList* refs = nullptr);

// One row per tag that leads to a commit, in the order given; never fails. `known`: the tags'
// commits read already; others are peeled here.
std::vector<TagRow> collect_tag_rows(const std::vector<std::string>& tags,
                                     const std::vector<RemoteRow>& remotes, git_repository* repo,
                                     const RepoRemoteChecks* checks, const TagCommits* known = nullptr);

// The tag at `commit` against one remote's last check (none: never checked).
TagCell tag_cell(const std::string& tag, const std::string& commit, const RemoteCheck* check);

constexpr auto json_shape(json::Tag<TagState>) {
    return json::choices<TagState>("TagState", {{"same", TagState::Same},
                                                {"missing", TagState::Missing},
                                                {"different", TagState::Different},
                                                {"unchecked", TagState::Unchecked}});
}

constexpr auto json_shape(json::Tag<TagCell>) {
    using json::field;
    return json::record<TagCell>("TagCell", field("state", &TagCell::state),
                                 field("server_commit", &TagCell::server_commit));
}

constexpr auto json_shape(json::Tag<TagRow>) {
    using json::field;
    return json::record<TagRow>("TagRow", field("name", &TagRow::name), field("commit", &TagRow::commit),
                                field("cells", &TagRow::cells));
}

}  // namespace morvik::git
