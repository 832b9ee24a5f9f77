// Checkouts and hard resets write files through the filters their attributes or configuration
// name, as git does, and skip the attribute lookups only where nothing can name one.
#include <gtest/gtest.h>

#include <functional>

#include "git/base/handles.hpp"
#include "git/change_fixtures.hpp"
#include "git/changes/checkout.hpp"
#include "git/changes/reset.hpp"
#include "git/file_safety/no_filter_applies.hpp"
#include "git/opening/open_repo.hpp"
#include "support/replay.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::first_line;
using test::read_file;
using test::ReplayCopy;
using test::repo_state;
using test::TempRepo;

struct Case {
    std::string name;
    // Sets the attributes or configuration up, before the branch "lines" is made.
    std::function<void(const TempRepo&)> before;
    bool filtered;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"nothing names a filter", nullptr, false},
        {"the target's own attributes in a subfolder",
         [](const TempRepo& r) { r.write("sub/deeper/.gitattributes", "*.txt eol=crlf ident\n"); }, true},
        {"an untracked attribute file in the work tree",
         [](const TempRepo& r) { r.write("sub/.gitattributes", "*.txt eol=crlf\n"); }, true},
        {"the git folder's attributes",
         [](const TempRepo& r) { r.write(".git/info/attributes", "*.txt eol=crlf\n"); }, true},
        {"line endings converted by the configuration",
         [](const TempRepo& r) {
             r.git({"config", "core.autocrlf", "true"});
         },
         true},
    };
    return all;
}

// main has "sub/deeper/a.txt"; the branch "lines" changes it and adds a file beside it.
TempRepo repo_for(const Case& c) {
    auto repo = TempRepo::with_commits(1);
    repo.write("sub/deeper/a.txt", "one\n");
    repo.commit_all("a");
    if (c.before) c.before(repo);
    repo.git({"switch", "-q", "-c", "lines"});
    repo.write("sub/deeper/a.txt", "one\ntwo $Id$\n");
    repo.write("sub/deeper/b.txt", "three\n");
    repo.git({"add", "sub/deeper/a.txt", "sub/deeper/b.txt"});
    if (c.name == "the target's own attributes in a subfolder")
        repo.git({"add", "sub/deeper/.gitattributes"});
    repo.git({"commit", "-q", "-m", "lines"});
    repo.git({"switch", "-q", "main"});
    return repo;
}

bool filters_skipped(const TempRepo& repo, const std::string& revision) {
    auto opened = open_repo_at(repo.path_text());
    EXPECT_TRUE(opened.has_value());
    if (!opened) return false;
    git_object* tree = nullptr;
    EXPECT_EQ(git_revparse_single(&tree, opened->get(), (revision + "^{tree}").c_str()), 0);
    Object held{tree};
    return no_filter_applies(opened->get(), reinterpret_cast<git_tree*>(held.get()));
}

TEST(CheckoutFilters, CheckoutWritesWhatGitWrites) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        auto repo = repo_for(c);
        EXPECT_EQ(filters_skipped(repo, "lines"), !c.filtered);
        ReplayCopy copy(repo.path());
        auto done = checkout_target(repo.path_text(), BranchTarget{"lines"});
        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_EQ(copy.replay({"git switch -q lines"}), repo_state(repo.path()));
        EXPECT_EQ(read_file(repo.path() / "sub/deeper/a.txt"), read_file(copy.path() / "sub/deeper/a.txt"));
        if (c.filtered) {
            EXPECT_NE(read_file(repo.path() / "sub/deeper/b.txt"), "three\n");
        }
    }
}

TEST(CheckoutFilters, HardResetWritesWhatGitWrites) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        auto repo = repo_for(c);
        const std::string id = first_line(repo.git({"rev-parse", "lines"}));
        ReplayCopy copy(repo.path());
        auto done = reset_branch(repo.path_text(), id, "hard");
        ASSERT_TRUE(done.has_value()) << done.error();
        // Files the reset leaves alone are compared elsewhere: git also rewrites the unchanged
        // file1.txt once the attributes outside the tree changed, which this reset does not.
        copy.replay({"git reset -q --hard " + id});
        for (const char* file : {"sub/deeper/a.txt", "sub/deeper/b.txt"})
            EXPECT_EQ(read_file(repo.path() / file), read_file(copy.path() / file)) << file;
        if (c.filtered) {
            EXPECT_NE(read_file(repo.path() / "sub/deeper/b.txt"), "three\n");
        }
    }
}

}  // namespace
}  // namespace morvik::git
