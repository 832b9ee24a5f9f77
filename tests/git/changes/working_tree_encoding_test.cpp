// The working-tree-encoding attribute as git keeps it: UTF-8 in the objects, the named encoding in
// the work tree, through every writer and reader; git on a twin repository is the oracle.
#include <gtest/gtest.h>

#include <functional>

#include "git/change_fixtures.hpp"
#include "git/changes/checkout.hpp"
#include "git/changes/discard.hpp"
#include "git/changes/reset.hpp"
#include "git/changes/stage.hpp"
#include "git/stash_fixtures.hpp"
#include "git/stashes/stash.hpp"
#include "git/work_tree/working_changes.hpp"
#include "support/replay.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::first_line;
using test::ReplayCopy;
using test::repo_state;
using test::TempRepo;

// The patterns differ in their rule for the byte order mark: UTF-16 requires one, UTF-16LE-BOM has
// one in a fixed order, utf16be forbids it, and ISO-8859-1 is a single-byte encoding with no such
// mark.
const std::string attributes =
    "*.u16 working-tree-encoding=UTF-16\n*.l1 working-tree-encoding=ISO-8859-1\n"
    "*.le working-tree-encoding=UTF-16LE-BOM\n*.be working-tree-encoding=utf16be\n";

// Work bytes in each file's encoding.
const std::vector<std::pair<std::string, std::string>> work_files = {
    {"a.l1", "h\xe9llo\n"},
    {"b.u16", std::string("\xff\xfeh\0i\0\n\0", 8)},
    {"c.le", std::string("\xff\xfe\xe9\0\n\0", 6)},
    {"d.be", std::string("\0o\0k\0\n", 6)},
};

// main holds the attributes and the four files as git stored them; "other" changes each file
// and adds "euro.l1", a blob whose euro sign ISO-8859-1 cannot hold.
TempRepo encoded_repo() {
    auto repo = TempRepo::empty();
    // The attributes have to be in the work tree before the files are added, because git converts
    // to UTF-8 at that moment. Without them the raw bytes would be stored.
    repo.write(".gitattributes", attributes);
    for (const auto& [file, bytes] : work_files) repo.write(file, bytes);
    repo.commit_all("start");
    repo.git({"switch", "-q", "-c", "other"});
    repo.write("a.l1", "\xe0 bient\xf4t\n");
    // The explicit length is needed because the bytes hold zeros, at which a plain literal would
    // end. Here it is 8: two for the mark and two for each of y, o and the newline. The mark is
    // big-endian, while main's file was written with a little-endian one.
    repo.write("b.u16", std::string("\xfe\xff\0y\0o\0\n", 8));
    repo.write("c.le", std::string("\xff\xfez\0\n\0", 6));
    repo.write("d.be", std::string("\0n\0o\0\n", 6));
    repo.write("euro.txt", "euro \xe2\x82\xac\n");
    repo.git({"add", "-A"});
    // Adding euro.l1 in the normal way would convert its bytes from ISO-8859-1. Instead the blob
    // is made under a .txt name, which no pattern matches, and its id is then entered in the index
    // as euro.l1.
    const std::string euro = first_line(repo.git({"rev-parse", ":euro.txt"}));
    repo.git({"update-index", "--add", "--cacheinfo", "100644," + euro + ",euro.l1"});
    repo.git({"rm", "-q", "--cached", "euro.txt"});
    repo.git({"commit", "-q", "-m", "other"});
    // rm --cached took euro.txt out of the index only. Left on disk, it would follow the switch to
    // main as an untracked file and get into the operations under test.
    std::filesystem::remove(repo.path() / "euro.txt");
    repo.git({"switch", "-q", "main"});
    return repo;
}

// Brings the operations to one result type: the error is passed on, and of a success just the
// command lines are kept for the replay.
Result<std::vector<std::string>> lines_of(const Result<equiv::Outcome>& done) {
    if (!done) return fail(done.error());
    return done->commands;
}

// Two tracked files change and new.u16 is untracked. b.u16 also swaps its byte order: after the
// big-endian mark, \0\xe9 is é, where the committed file began with \xff\xfe.
void change_work(const TempRepo& repo) {
    repo.write("a.l1", "na\xefve\n");
    repo.write("b.u16", std::string("\xfe\xff\0\xe9\0\n", 6));
    repo.write("new.u16", std::string("\xff\xfen\0\n\0", 6));
}

// before may be empty, given as nullptr, when the operation starts from a clean work tree; run
// answers with the command lines that should have the same effect in git.
struct Operation {
    std::string name;
    std::function<void(const TempRepo&)> before;
    std::function<Result<std::vector<std::string>>(const TempRepo&)> run;
};

const std::vector<Operation>& operations() {
    static const std::vector<Operation> all = {
        {"staging", change_work,
         [](const TempRepo& r) {
             return lines_of(stage(r.path_text(), {"a.l1", "b.u16", "new.u16"}, no_clean_filter()));
         }},
        {"stash save", change_work,
         [](const TempRepo& r) {
             // Untracked files are included so that new.u16 goes through the stash as well.
             return lines_of(stash(r.path_text(), "", StashUntracked::Included, "Ada", "ada@example.com"));
         }},
        {"checkout", nullptr,
         [](const TempRepo& r) -> Result<std::vector<std::string>> {
             // The other branch brings in euro.l1, whose blob does not fit its encoding, so the
             // fallback for a failed conversion is compared with git's too. The hard reset below
             // meets the same file.
             auto done = checkout_target(r.path_text(), BranchTarget{"other"});
             if (!done) return fail(done.error());
             return done->commands;
         }},
        {"hard reset", nullptr,
         [](const TempRepo& r) {
             return lines_of(reset_branch(r.path_text(), first_line(r.git({"rev-parse", "other"})), "hard"));
         }},
        {"discard", change_work,
         [](const TempRepo& r) {
             return lines_of(
                 discard_paths(r.path_text(), std::vector<std::string>{"a.l1", "b.u16", "new.u16"}));
         }},
    };
    return all;
}

TEST(WorkingTreeEncoding, EveryWriterLeavesTheBytesGitLeaves) {
    for (const auto& operation : operations()) {
        SCOPED_TRACE(operation.name);
        auto repo = encoded_repo();
        // git keeps UTF-8 in the objects.
        EXPECT_EQ(repo.git({"cat-file", "blob", "main:a.l1"}), "h\xc3\xa9llo\n");
        // The eight bytes in the work tree become three in the object: the mark is dropped and
        // each character takes one byte.
        EXPECT_EQ(repo.git({"cat-file", "blob", "main:b.u16"}), "hi\n");
        if (operation.before) operation.before(repo);
        // The twin is copied after the changes and before the operation, so both start from the
        // same uncommitted work.
        ReplayCopy twin(repo.path());
        auto lines = operation.run(repo);
        ASSERT_TRUE(lines.has_value()) << lines.error();
        // Ids of side commits are taken out of both states, as the two repositories make those
        // commits separately. For the stash, the trees compared below cover what this leaves out.
        EXPECT_EQ(test::without_side_commit_ids(twin.replay(*lines)),
                  test::without_side_commit_ids(repo_state(repo.path())));
        repo.git({"fsck", "--strict", "--no-dangling", "--no-progress"});
        if (operation.name == "stash save") {
            EXPECT_EQ(test::side_trees(twin.path()), test::side_trees(repo.path()));
        }
    }
}

// Staging refuses what git refuses to add, with git's words, and stages nothing; a read of the
// changes takes such a file as it is, as git status does.
TEST(WorkingTreeEncoding, StagingRefusesWhatGitRefuses) {
    // A missing mark, a mark where the name already fixes the byte order, and a broken character:
    // \x00\xd8 read little-endian is D800, the first half of a surrogate pair, and a newline
    // follows in place of the second half.
    const struct {
        std::string file, bytes, error;
    } cases[] = {
        {"b.u16", "no mark\n", "BOM is required in 'b.u16' if encoded as UTF-16"},
        {"d.be", std::string("\xfe\xff\0x\0\n", 6), "BOM is prohibited in 'd.be' if encoded as utf16be"},
        {"b.u16", std::string("\xff\xfe\x00\xd8\n\0", 6), "failed to encode 'b.u16' from UTF-16 to UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto repo = encoded_repo();
        repo.write(c.file, c.bytes);
        // The listing holds the mode and blob id of each entry, so new content staged under an
        // existing path would change it.
        const std::string index = repo.git({"ls-files", "-s"});
        auto staged = stage(repo.path_text(), {"a.l1", c.file}, no_clean_filter());
        ASSERT_FALSE(staged.has_value());
        // Searched for and not compared whole, so git's words may stand inside a longer message.
        EXPECT_NE(staged.error().find(c.error), std::string::npos) << staged.error();
        EXPECT_EQ(repo.git({"ls-files", "-s"}), index);
        auto changes = working_changes(repo.path_text());
        ASSERT_TRUE(changes.has_value()) << changes.error();
        // a.l1 still matches the index, which leaves the rewritten file as the one change, listed
        // although it cannot be converted.
        ASSERT_EQ(changes->unstaged.size(), 1u);
        EXPECT_EQ(changes->unstaged.front().path, c.file);
    }
}

}  // namespace
}  // namespace morvik::git
