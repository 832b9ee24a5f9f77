// Reading an align plan from its record.
#include "submodules/align_plan.hpp"

namespace morvik::submodules {

Result<AlignPlan> read_align_plan(const json::Value& value) {
    // The causes name no place: the plan's text is a part of a call the reader never sees whole.
    auto plan = json::decode_value<AlignPlan>(value, json::Context{false});
    if (!plan) return fail(plan.error().text());
    return std::move(*plan);
}

}  // namespace morvik::submodules
