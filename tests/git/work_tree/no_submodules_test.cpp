/*
 * Checks the shortcut that tells whether a repository can have submodules at all, so that listing
 * them may be skipped. Each case changes a fresh repository, which is then opened and asked
 * together with its cached index. An empty .gitmodules file is already enough for the answer to be
 * no longer "none".
 */
#include "git/work_tree/no_submodules.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "git/opening/open_repo.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

// Each source libgit2 lists submodules from, holding one alone, keeps the listing from being
// skipped.
TEST(NoSubmodules, AnyOfTheFourSourcesMayHoldOne) {
    auto inner = test::TempRepo::with_commits(1);
    const struct {
        const char* name;
        std::function<void(const test::TempRepo&)> make;
        bool none;
    } cases[] = {
        {"a plain repository", [](const test::TempRepo&) {}, true},
        {"a submodule committed",
         [&](const test::TempRepo& r) {
             // Git refuses by default to clone a submodule over the file protocol, so this one
             // command allows it.
             r.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", inner.path_text(), "sub"});
             r.git({"commit", "-q", "-m", "Submodule"});
         },
         false},
        {"only in the configuration",
         [&](const test::TempRepo& r) {
             r.git({"config", "submodule.gone.url", inner.path_text()});
         },
         false},
        {"only a .gitmodules file", [](const test::TempRepo& r) { r.write(".gitmodules", ""); }, false},
        {"only in HEAD's tree",
         [&](const test::TempRepo& r) {
             // Mode 160000 marks a gitlink, an entry that names a commit. The cut to 40 digits
             // drops the newline after the id.
             r.git({"update-index", "--add", "--cacheinfo",
                    "160000," + r.git({"rev-parse", "HEAD"}).substr(0, 40) + ",link"});
             r.git({"commit", "-q", "-m", "A gitlink"});
             // Taking the entry out of the index after the commit leaves it in HEAD's tree alone.
             r.git({"rm", "-q", "--cached", "link"});
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = test::TempRepo::with_commits(2);
        c.make(repo);
        auto opened = open_repo_at(repo.path_text());
        ASSERT_TRUE(opened.has_value());
        auto cached = CachedIndex::of(opened->get());
        ASSERT_TRUE(cached.has_value());
        EXPECT_EQ(has_no_submodules(opened->get(), *cached), c.none);
    }
}

}  // namespace
}  // namespace morvik::git
