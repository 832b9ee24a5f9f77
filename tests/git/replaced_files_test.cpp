// The files a checkout, a hard reset or a stash's apply rewrites are replaced by new files, as git
// replaces them: a work file hard-linked to a file outside the work folder leaves that file as it
// was.
#include "git/replaced_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "git/checkout.hpp"
#include "git/reset.hpp"
#include "git/stash.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;
namespace fs = std::filesystem;

TEST(ReplacedFiles, ARewrittenFileIsReplacedNotWrittenThrough) {
    struct Case {
        std::string name;
        std::function<void(const TempRepo&)> before;      // leaves file1.txt to be rewritten as "new"
        std::function<std::string(const TempRepo&)> run;  // answers the error text, or nothing
    };
    const Case cases[] = {
        {"a checkout",
         [](const TempRepo& r) {
             r.git({"switch", "-q", "-c", "other"});
             r.write("file1.txt", "new\n");
             r.commit_all("new");
             r.git({"switch", "-q", "main"});
         },
         [](const TempRepo& r) {
             auto done = checkout_target(r.path_text(), BranchTarget{"other"});
             return done ? std::string{} : done.error();
         }},
        {"a hard reset",
         [](const TempRepo& r) {
             r.write("file1.txt", "new\n");
             r.commit_all("new");
             r.git({"reset", "-q", "--hard", "HEAD~1"});
         },
         [](const TempRepo& r) {
             auto done = reset_branch(r.path_text(), r.git({"rev-parse", "HEAD@{1}"}).substr(0, 40), "hard");
             return done ? std::string{} : done.error();
         }},
        {"a stash popped",
         [](const TempRepo& r) {
             r.write("file1.txt", "new\n");
             r.git({"stash", "push", "-q"});
         },
         [](const TempRepo& r) {
             auto done = apply_stash(r.path_text(), 0, StashApply::Pop);
             return done ? std::string{} : done.error();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir outside;
        auto repo = TempRepo::with_commits(2);
        c.before(repo);
        const fs::path work_file = repo.path() / "file1.txt";
        const fs::path kept = outside / "kept.txt";
        test::write_file(kept, test::read_file(work_file));
        fs::remove(work_file);
        fs::create_hard_link(kept, work_file);

        EXPECT_EQ(c.run(repo), "");
        EXPECT_EQ(test::read_file(work_file), "new\n");
        EXPECT_EQ(test::read_file(kept), "content 1\n");
        EXPECT_FALSE(fs::equivalent(kept, work_file));
        EXPECT_EQ(repo.git({"status", "--porcelain"}), c.name == "a stash popped" ? " M file1.txt\n" : "");
    }
}

}  // namespace
}  // namespace morvik::git
