// The align plan: which commit each submodule goes in at, the tags, the combined commit's
// message, author and branch, and whether everything is pushed. Read once and handed to the job.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json_record.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"

namespace morvik::submodules {

// One submodule of a plan.
struct AlignItem {
    std::string path;                   // as the submodule listing gives it, "/" between segments
    std::optional<std::string> commit;  // full or abbreviated id in the submodule; none: stays
    std::optional<std::string> tag;     // made at the submodule's HEAD after its step
    bool push_tag = false;              // only when the plan pushes
};

struct AlignPlan {
    std::optional<std::string> new_branch;  // none or blank: the checked-out branch
    std::optional<std::string> tag;         // the repository's tag; none or blank: no tag
    bool push_tag = false;
    std::vector<AlignItem> items;
    std::string message;
    bool push = false;
    std::string author_name;
    std::string author_email;
};

constexpr auto json_shape(json::Tag<AlignItem>) {
    using json::field;
    return json::record<AlignItem>("AlignItem", field("path", &AlignItem::path),
                                   field("commit", &AlignItem::commit), field("tag", &AlignItem::tag),
                                   field("push_tag", &AlignItem::push_tag).or_default());
}

constexpr auto json_shape(json::Tag<AlignPlan>) {
    using json::field;
    return json::record<AlignPlan>(
        "AlignPlan", field("new_branch", &AlignPlan::new_branch), field("tag", &AlignPlan::tag),
        field("push_tag", &AlignPlan::push_tag).or_default(), field("items", &AlignPlan::items),
        field("message", &AlignPlan::message), field("push", &AlignPlan::push),
        field("author_name", &AlignPlan::author_name), field("author_email", &AlignPlan::author_email));
}

// An object (keys exact, unknown ones skipped, a repeated one refused) or the list of the values in
// order: eight for a plan, three or four for an item. Errors: the reader's causes ("missing field
// `{key}`", "duplicate field `{key}`", "invalid type: …", "invalid length …").
Result<AlignPlan> read_align_plan(const json::Value& value);

}  // namespace morvik::submodules
