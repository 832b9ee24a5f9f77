/*
 * Creates real conflicts in temporary repositories and checks what conflict_file reads from them:
 * the kind, the labels of the sides, the regions, the line ending and a result already saved in
 * the work tree. Most tests build a repository from a base, an edit on our side and an edit on
 * theirs, then read one path. The rest cover conflicts without a merge and folders or files that
 * have to be refused.
 */
#include "conflicts/conflict_file.hpp"

#include <gtest/gtest.h>

#include "conflict_fixture.hpp"
#include "support/temp_dir.hpp"

namespace morvik::conflicts {
namespace {

using test::Edit;
using test::TempRepo;

// A failed read is recorded as a test failure and yields an empty ConflictFile, so the caller's
// own checks go on without touching a missing value. ASSERT_TRUE can't be used here, because it
// returns without a value.
ConflictFile read_ok(const TempRepo& repo, const std::string& file) {
    auto read = conflict_file(repo.path_text(), file);
    EXPECT_TRUE(read.has_value()) << read.error();
    return read.value_or(ConflictFile{});
}

std::string short_id(const TempRepo& repo, const std::string& revision) {
    return repo.git({"rev-parse", revision}).substr(0, 7);
}

// A region lists its lines in the order base, ours, theirs. Lines equal in all three versions are
// stored once, as base, with the other two left empty.
TEST(ConflictFile, ReadsATextConflictOfAMergeWithItsSidesAndRegions) {
    auto repo = test::text_conflict();
    auto read = read_ok(repo, "a.txt");
    EXPECT_EQ(read.path, "a.txt");
    EXPECT_EQ(read.kind, ConflictKind::Text);
    EXPECT_EQ(read.ours, (ConflictSide{"main", short_id(repo, "HEAD")}));
    EXPECT_EQ(read.theirs, (ConflictSide{"feature", short_id(repo, "feature")}));
    // HEAD~1 is the merge base because our side has made one commit since the branches parted.
    EXPECT_EQ(read.base, (ConflictSide{"merge base", short_id(repo, "HEAD~1")}));
    EXPECT_EQ(read.regions,
              (std::vector<ConflictRegion>{{RegionKind::Same, {"one"}, {}, {}},
                                           {RegionKind::Conflict, {"two"}, {"ours"}, {"theirs"}},
                                           {RegionKind::Same, {"three"}, {}, {}}}));
    EXPECT_EQ(read.eol, "\n");
    EXPECT_TRUE(read.final_newline);
    EXPECT_EQ(read.saved, std::nullopt);  // the merge's markers are still there
    // The first 40 characters reach just into the first key of "ours", enough to fix the order of
    // the leading keys.
    EXPECT_EQ(json::write_json(json::encode(read), json::Layout::Compact).substr(0, 40),
              R"({"path":"a.txt","kind":"text","ours":{"l)");

    // A work tree file without conflict markers counts as a saved result. Its CRLF endings come
    // back as plain newlines.
    repo.write("a.txt", "one\r\nsettled\r\nthree\r\n");
    EXPECT_EQ(read_ok(repo, "a.txt").saved, "one\nsettled\nthree\n");
    EXPECT_NE(repo.git({"ls-files", "-u"}), "");  // nothing changed in the index
}

TEST(ConflictFile, TakesTheLineEndingAndFinalNewlineFromOurVersion) {
    auto crlf = test::text_conflict("\r\n");
    auto read = read_ok(crlf, "a.txt");
    EXPECT_EQ(read.eol, "\r\n");
    EXPECT_TRUE(read.final_newline);

    // Only our version has a CRLF, and it lacks a final newline. Both facts must come through
    // although base and theirs use plain newlines.
    auto mixed = test::merge_with_conflicts(test::write("a.txt", "a\nb"), test::write("a.txt", "a\r\nours"),
                                            test::write("a.txt", "a\ntheirs"));
    read = read_ok(mixed, "a.txt");
    EXPECT_EQ(read.eol, "\r\n");
    EXPECT_FALSE(read.final_newline);
}

TEST(ConflictFile, DecidesTheKindOfEachConflict) {
    const std::string limit(max_conflict_blob_size, 'x');
    // The NUL sits at index 8000, right after 8000 ordinary bytes, and the file still counts as
    // text. A NUL at index 1 makes it binary.
    const std::string late_nul = std::string(8000, 'x') + '\0';
    // The limit itself is allowed: max_conflict_blob_size bytes are text and one more is too
    // large. Symbolic links are binary even where their targets would read as text, and one side's
    // deletion decides the kind although the other side still has text.
    const struct {
        std::string name;
        Edit base, ours, theirs;
        ConflictKind kind;
    } cases[] = {
        {"a NUL byte", test::write("f", "a\n"), test::write("f", "b\n"),
         test::write("f", std::string("c\0d\n", 4)), ConflictKind::Binary},
        {"a NUL byte at position 8000", test::write("f", "a\n"), test::write("f", "b\n"),
         test::write("f", late_nul), ConflictKind::Text},
        {"not UTF-8", test::write("f", "a\n"), test::write("f", "\xff\n"), test::write("f", "c\n"),
         ConflictKind::Binary},
        {"exactly the size limit", test::write("f", "a\n"), test::write("f", limit), test::write("f", "c\n"),
         ConflictKind::Text},
        {"one byte over the limit", test::write("f", "a\n"), test::write("f", limit + "y"),
         test::write("f", "c\n"), ConflictKind::TooLarge},
        {"deleted by us", test::write("f", "a\n"), test::remove("f"), test::write("f", "c\n"),
         ConflictKind::DeletedByUs},
        {"deleted by them", test::write("f", "a\n"), test::write("f", "b\n"), test::remove("f"),
         ConflictKind::DeletedByThem},
        {"link against link", test::link("f", "base"), test::link("f", "ours"), test::link("f", "theirs"),
         ConflictKind::Binary},
        {"links over a file", test::write("f", "a\n"), test::link("f", "ours"), test::link("f", "theirs"),
         ConflictKind::Binary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repo = test::merge_with_conflicts(c.base, c.ours, c.theirs);
        auto read = read_ok(repo, "f");
        EXPECT_EQ(read.kind, c.kind);
        // The other kinds have no lines to show, so they must carry an empty region list and the
        // default line ending and final newline.
        if (c.kind == ConflictKind::Text) continue;
        EXPECT_TRUE(read.regions.empty());
        EXPECT_EQ(read.eol, "\n");
        EXPECT_TRUE(read.final_newline);
        EXPECT_EQ(read.saved, std::nullopt);
    }
}

// When our side removed the submodule the entry also looks like a deletion, but Submodule has to
// win over DeletedByUs.
TEST(ConflictFile, ASubmoduleConflictIsASubmoduleAlsoWhenOneSideDeletedIt) {
    for (bool ours_removes : {false, true}) {
        SCOPED_TRACE(ours_removes);
        auto repo = test::submodule_conflict(ours_removes);
        EXPECT_EQ(read_ok(repo, "sub").kind, ConflictKind::Submodule);
    }
}

// With no base version, "a" is a line that both sides added, so it is Both and not Same. The base
// commit only needs some unrelated file, here "x".
TEST(ConflictFile, BothSidesAddingAFileReadAnEmptyBase) {
    auto repo = test::merge_with_conflicts(test::write("x", "x\n"), test::write("new", "a\nours\n"),
                                           test::write("new", "a\ntheirs\n"));
    auto read = read_ok(repo, "new");
    EXPECT_EQ(read.regions, (std::vector<ConflictRegion>{{RegionKind::Both, {}, {"a"}, {"a"}},
                                                         {RegionKind::Conflict, {}, {"ours"}, {"theirs"}}}));
}

// Five of the six lines stay equal, which is enough for git to see a rename. It then carries their
// edit of old.txt over to new.txt, where "A" and "Z" collide.
TEST(ConflictFile, ARenameOnOneSideIsReadAtItsNewPath) {
    auto repo = test::merge_with_conflicts(
        test::write("old.txt", "a\nb\nc\nd\ne\nf\n"),
        both(test::remove("old.txt"), test::write("new.txt", "A\nb\nc\nd\ne\nf\n")),
        test::write("old.txt", "Z\nb\nc\nd\ne\nf\n"));
    auto read = read_ok(repo, "new.txt");
    EXPECT_EQ(read.kind, ConflictKind::Text);
    ASSERT_FALSE(read.regions.empty());
    EXPECT_EQ(read.regions[0], (ConflictRegion{RegionKind::Conflict, {"a"}, {"A"}, {"Z"}}));
}

TEST(ConflictFile, CherryPickAndStashConflictsHaveNoMergeLabels) {
    auto picked = test::text_conflict();
    // The fixture leaves a merge in progress, and git refuses to cherry-pick on top of it.
    picked.git({"merge", "--abort"});
    // Git exits with an error when the pick stops at a conflict, and the helper turns that into an
    // exception. It is expected here; the stash below behaves alike.
    try {
        picked.git({"cherry-pick", "feature"});
    } catch (const std::runtime_error&) {
    }
    auto stashed = TempRepo::empty();
    stashed.write("a.txt", "one\ntwo\n");
    stashed.commit_all("base");
    stashed.write("a.txt", "one\nstashed\n");
    stashed.git({"stash", "-q"});
    stashed.write("a.txt", "one\ncommitted\n");
    stashed.commit_all("committed");
    try {
        stashed.git({"stash", "apply", "-q"});
    } catch (const std::runtime_error&) {
    }
    // Git records the other commit in MERGE_HEAD only for a merge. Here their side and the base
    // get general labels and empty ids, while our id still comes from HEAD.
    for (const TempRepo* repo : {&picked, &stashed}) {
        auto read = read_ok(*repo, "a.txt");
        EXPECT_EQ(read.kind, ConflictKind::Text);
        EXPECT_EQ(read.ours, (ConflictSide{"ours", short_id(*repo, "HEAD")}));
        EXPECT_EQ(read.theirs, (ConflictSide{"theirs", ""}));
        EXPECT_EQ(read.base, (ConflictSide{"merge base", ""}));
    }
}

// The link's target has no markers, so following it would return the outside file's text as the
// saved result.
TEST(ConflictFile, ASavedResultIsNotReadThroughALink) {
    test::TempDir outside;
    test::write_file(outside / "secret.txt", "no markers here\n");
    auto repo = test::text_conflict();
    // The link can't be created while the conflicted file still has that name.
    std::filesystem::remove(repo.path() / "a.txt");
    std::filesystem::create_symlink(outside / "secret.txt", repo.path() / "a.txt");
    EXPECT_EQ(read_ok(repo, "a.txt").saved, std::nullopt);
}

TEST(ConflictFile, RefusesWhatIsNotAConflictOfAWorkTree) {
    auto repo = test::text_conflict();
    auto bare = TempRepo::bare();
    test::TempDir empty;
    const struct {
        std::string folder, file, error;
    } cases[] = {
        {repo.path_text(), "b.txt", "b.txt has no conflict to resolve"},
        {repo.path_text(), "A.txt", "A.txt has no conflict to resolve"},
        {bare.path_text(), "a.txt", "a bare repository has no working tree"},
    };
    // With the file present, its refusal comes from having no conflict and not from being absent.
    // "A.txt" shows that case matters, since "a.txt" does have one.
    repo.write("b.txt", "exists\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto read = conflict_file(c.folder, c.file);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), c.error);
    }
    // This folder holds no repository at all. Only the start of the message is compared.
    auto read = conflict_file(empty.path().string(), "a.txt");
    ASSERT_FALSE(read.has_value());
    EXPECT_TRUE(read.error().starts_with("could not open the repository: could not find repository"))
        << read.error();
}

}  // namespace
}  // namespace morvik::conflicts
