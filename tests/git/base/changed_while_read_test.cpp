#include "git/base/changed_while_read.hpp"

#include <gtest/gtest.h>

#include "core/result.hpp"

namespace morvik::git {
namespace {

const std::string changed = "file changed before we could read it; class=Filesystem (30)";

// A read that fails with the given errors first, then answers 7.
struct ScriptedRead {
    std::vector<std::string> errors;
    int calls = 0;
    Result<int> operator()() {
        if (calls < static_cast<int>(errors.size())) return fail(errors[calls++]);
        ++calls;
        return 7;
    }
};

TEST(RetryChangedRead, ReadsAgainWhatChangedUnderItAndNothingElse) {
    const struct {
        std::vector<std::string> errors;
        std::optional<std::string> error;  // none: the read answered 7
        int calls;
    } cases[] = {
        {{}, std::nullopt, 1},
        {{changed, changed}, std::nullopt, 3},
        {{"could not open /x: not a repository"}, "could not open /x: not a repository", 1},
        {{changed, changed, changed, changed, changed, changed}, changed, changed_read_attempts},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls);
        ScriptedRead read{c.errors};
        auto answer = retry_changed_read([&] { return read(); });
        EXPECT_EQ(read.calls, c.calls);
        if (c.error)
            EXPECT_EQ(answer.error(), *c.error);
        else
            EXPECT_EQ(answer.value(), 7);
    }
}

}  // namespace
}  // namespace morvik::git
