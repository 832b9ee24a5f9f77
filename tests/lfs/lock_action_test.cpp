/*
 * Checks how JSON text becomes one of three lock actions, picked by its `kind`, and the exact
 * error text for input that doesn't decode. Both tests of the outcome go through read, which
 * parses the text, drops the positions and decodes, so a parse failure and a decode failure come
 * back through the same Result.
 */
#include "lfs/lock_action.hpp"

#include <gtest/gtest.h>

namespace morvik::lfs {
namespace {

Result<LockAction> read(const std::string& text) {
    auto value = json::parse_json(text);
    if (!value) return fail(value.error());
    return json::decode<LockAction>(json::without_positions(*value));
}

TEST(LockAction, ReadsTheThreeKindsAndNamesWhatIsWrong) {
    // The tag is found though it isn't the first key, and a path on a list is accepted.
    EXPECT_TRUE(std::holds_alternative<ListLocks>(*read(R"({"path":"a.psd","kind":"list"})")));
    EXPECT_EQ(std::get<TakeLock>(*read(R"({"kind":"lock","path":"a.psd"})")).path, "a.psd");
    auto unlock = std::get<ReleaseLock>(*read(R"({"kind":"unlock","path":"","force":true})"));
    EXPECT_EQ(unlock.path, "");
    EXPECT_TRUE(unlock.force);

    const struct {
        std::string text, cause;
    } faults[] = {
        {R"({"kind":"unlock","path":"a"})", "missing field `force`"},
        {R"({"kind":"lock"})", "missing field `path`"},
        {R"({"path":"a"})", "missing field `kind`"},
        {R"({"kind":"steal"})", "unknown variant `steal`, expected one of `list`, `lock`, `unlock`"},
        {R"("list")", "invalid type: string \"list\", expected internally tagged enum LockAction"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.text);
        auto decoded = read(f.text);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error(), f.cause);
    }
}

}  // namespace
}  // namespace morvik::lfs
