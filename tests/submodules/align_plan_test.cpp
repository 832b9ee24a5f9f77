/*
 * Checks how a plan for aligning submodules is read from JSON. Texts go through read, which parses
 * them and hands the value to read_align_plan, giving a filled plan or one error text. Plans and
 * items may each be an object or a list in fixed field order.
 */
#include "submodules/align_plan.hpp"

#include <gtest/gtest.h>

namespace morvik::submodules {
namespace {

Result<AlignPlan> read(std::string_view text) {
    auto value = json::parse_json(text);
    if (!value) return fail(value.error());
    return read_align_plan(*value);
}

constexpr std::string_view tail =
    R"("message": "m", "push": false, "author_name": "A", "author_email": "a@x")";

// head must end in a comma or the joined text is not JSON, since tail follows it directly.
std::string plan_with(std::string_view head) {
    return "{" + std::string(head) + std::string(tail) + "}";
}

TEST(ReadAlignPlan, ReadsObjectsAndListsAlike) {
    // A list item is path, commit, tag, push_tag. The third one stops after tag, and its push_tag
    // becomes false.
    auto plan =
        read(plan_with(R"("items": [{"path": "app"}, ["app/lib", "abcd", null, true], ["x", null, "t"]],)"));
    ASSERT_TRUE(plan.has_value()) << plan.error();
    EXPECT_FALSE(plan->new_branch);
    EXPECT_FALSE(plan->push_tag);
    ASSERT_EQ(plan->items.size(), 3u);
    EXPECT_EQ(plan->items[0].path, "app");
    EXPECT_FALSE(plan->items[0].commit);
    EXPECT_FALSE(plan->items[0].tag);
    EXPECT_EQ(plan->items[1].commit, "abcd");
    EXPECT_TRUE(plan->items[1].push_tag);
    EXPECT_EQ(plan->items[2].tag, "t");
    EXPECT_FALSE(plan->items[2].push_tag);

    // The order in a list is new_branch, tag, push_tag, items, message, push, author_name,
    // author_email.
    auto listed = read(R"([" release ", null, false, [], " m ", true, "A", "a@x"])");
    ASSERT_TRUE(listed.has_value()) << listed.error();
    EXPECT_EQ(listed->new_branch, " release ");  // kept as sent: the job trims
    EXPECT_EQ(listed->message, " m ");
    EXPECT_TRUE(listed->push);

    // Null counts as absent for new_branch and tag, and an unknown field is passed over.
    auto nulls = read(plan_with(R"("new_branch": null, "tag": null, "items": [], "unknown": 1,)"));
    ASSERT_TRUE(nulls.has_value()) << nulls.error();
    EXPECT_FALSE(nulls->new_branch);
    EXPECT_FALSE(nulls->tag);
}

// push_tag may be missing but not null, and another spelling does not count: authorName leaves
// author_name missing. The list ["a"] is too short, although an item written as an object needs
// only its path.
TEST(ReadAlignPlan, RefusesWhatIsNotAPlan) {
    const struct {
        std::string text, cause;
    } cases[] = {
        {plan_with(R"("items": [], "items": [],)"), "duplicate field `items`"},
        {plan_with(R"("items": [{"path": "a", "path": "b"}],)"), "duplicate field `path`"},
        {plan_with(R"("push_tag": null, "items": [],)"), "invalid type: null, expected a boolean"},
        {plan_with(R"("items": {},)"), "invalid type: map, expected a sequence"},
        {plan_with(R"("items": [{"commit": "abcd"}],)"), "missing field `path`"},
        {plan_with(R"("items": [["a"]],)"), "invalid length 1, expected struct AlignItem with 4 elements"},
        {plan_with(R"("items": [7],)"), "invalid type: integer `7`, expected struct AlignItem"},
        {R"({"message": "m", "push": false})", "missing field `items`"},
        {R"({"items": [], "message": "m", "push": false, "authorName": "A", "authorEmail": "a@x"})",
         "missing field `author_name`"},
        {R"([null, null, false, [], "m", true, "A"])",
         "invalid length 7, expected struct AlignPlan with 8 elements"},
        {R"("plan")", "invalid type: string \"plan\", expected struct AlignPlan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto plan = read(c.text);
        ASSERT_FALSE(plan.has_value());
        EXPECT_EQ(plan.error(), c.cause);
    }
}

}  // namespace
}  // namespace morvik::submodules
