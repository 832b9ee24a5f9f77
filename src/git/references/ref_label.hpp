// The labels of references shown beside commits: a branch, remote branch or tag by name and kind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.hpp"

namespace morvik::git {

// Declared in label order: local branches first, then remote branches, then tags.
enum class RefKind { Local, Remote, Tag };

struct RefLabel {
    std::string name;
    RefKind kind = RefKind::Local;
    friend bool operator==(const RefLabel&, const RefLabel&) = default;
};

// The label of a full reference name: "refs/heads/x" is local x, "refs/remotes/origin/x" remote
// origin/x, "refs/tags/x" tag x; none for any other namespace.
std::optional<RefLabel> label_of_reference(std::string_view refname);

// Label order: by kind, then by name byte by byte (a name before any name it is a prefix of).
bool label_before(const RefLabel& a, const RefLabel& b);

// Sorts into label order; stable.
void sort_labels(std::vector<RefLabel>& labels);

constexpr auto json_shape(json::Tag<RefKind>) {
    return json::choices<RefKind>(
        "RefKind", {{"local", RefKind::Local}, {"remote", RefKind::Remote}, {"tag", RefKind::Tag}});
}

constexpr auto json_shape(json::Tag<RefLabel>) {
    using json::field;
    return json::record<RefLabel>("RefLabel", field("name", &RefLabel::name), field("kind", &RefLabel::kind));
}

}  // namespace morvik::git
