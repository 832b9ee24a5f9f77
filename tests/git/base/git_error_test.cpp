#include "git/base/git_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "git/base/handles.hpp"
#include "git/opening/libgit2_init.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

using morvik::git::GitError;
using morvik::git::take_git_error;

namespace {

struct Libgit2 : ::testing::Test {
    void SetUp() override { morvik::git::ensure_libgit2_initialised(); }
};

}  // namespace

TEST_F(Libgit2, OpeningAMissingRepositoryGivesNotFound) {
    morvik::test::TempDir dir;
    std::filesystem::create_directory(dir / "plain");
    const struct {
        std::string path, text;
    } cases[] = {
        {(dir / "nowhere").string(), "failed to resolve path '" + (dir / "nowhere").string() +
                                         "': No such file or directory; class=Os (2); code=NotFound (-3)"},
        {(dir / "plain").string(), "could not find repository from '" + (dir / "plain").string() +
                                       "'; class=Repository (6); code=NotFound (-3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        git_repository* raw = nullptr;
        int rc = git_repository_open(&raw, c.path.c_str());
        morvik::git::Repository repo{raw};
        ASSERT_EQ(rc, GIT_ENOTFOUND);
        EXPECT_EQ(take_git_error(rc).text(), c.text);
        EXPECT_EQ(git_error_last(), nullptr);  // taken means cleared
    }
}

TEST_F(Libgit2, LookingUpAMissingReferenceGivesReferenceNotFound) {
    auto fixture = morvik::test::TempRepo::with_commits(1);
    git_repository* raw_repo = nullptr;
    ASSERT_EQ(git_repository_open(&raw_repo, fixture.path_text().c_str()), 0);
    morvik::git::Repository repo{raw_repo};

    git_reference* raw_ref = nullptr;
    int rc = git_reference_lookup(&raw_ref, repo.get(), "refs/heads/nope");
    morvik::git::Reference ref{raw_ref};
    EXPECT_EQ(take_git_error(rc).text(),
              "reference 'refs/heads/nope' not found; class=Reference (4); code=NotFound (-3)");

    rc = git_reference_lookup(&raw_ref, repo.get(), "refs/heads/a..b");
    EXPECT_EQ(take_git_error(rc).text(),
              "the given reference name 'refs/heads/a..b' is not valid; class=Reference (4); "
              "code=InvalidSpec (-12)");
}

TEST_F(Libgit2, AGenericFailureNamesOnlyItsClass) {
    git_error_set_str(GIT_ERROR_NET, "connection refused");
    EXPECT_EQ(take_git_error(GIT_ERROR).text(), "connection refused; class=Net (12)");
}

// The program's own words need no library numbers: a filter driver's failure, and a lock file
// in the way, named as git names it.
TEST_F(Libgit2, TheProgramsOwnWordsCarryNoClassOrCode) {
    git_error_set_str(GIT_ERROR_FILTER, "w.s: clean filter 'rq' failed");
    EXPECT_EQ(take_git_error(GIT_ERROR).text(), "w.s: clean filter 'rq' failed");
    morvik::test::TempDir dir;
    const auto lock = dir / "index.lock";
    morvik::test::write_file(lock, "");
    git_error_set_str(GIT_ERROR_INDEX, ("failed to lock file '" + lock.string() + "' for writing: ").c_str());
    auto locked = take_git_error(GIT_ELOCKED);
    EXPECT_EQ(locked.code, GIT_ELOCKED);
    EXPECT_EQ(locked.text(),
              "unable to create '" + lock.string() +
                  "': File exists: another git program may be running in this repository; when "
                  "none is, remove that file and try again");
}

TEST_F(Libgit2, AFailureWithoutALastErrorStillHasAText) {
    git_error_clear();
    auto error = take_git_error(GIT_EUSER);
    EXPECT_EQ(error.klass, GIT_ERROR_NONE);
    EXPECT_EQ(error.text(), "unknown libgit2 error; code=User (-7)");
}

// libgit2 loses its error on some failed writes; a storage failure the system reported is what
// failed, and a stale error of another kind is not taken for it.
TEST_F(Libgit2, AFailureWithoutALastErrorNamesTheSystemsStorageFailure) {
    const struct {
        int os_error;
        std::string text;
    } cases[] = {
        {ENOSPC, "No space left on device; class=Os (2)"},
        {EDQUOT, "Disk quota exceeded; class=Os (2)"},
        {EIO, "Input/output error; class=Os (2)"},
        {ENOENT, "unknown libgit2 error"},
        {0, "unknown libgit2 error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        git_error_clear();
        errno = c.os_error;
        EXPECT_EQ(take_git_error(GIT_ERROR).text(), c.text);
    }
}

TEST(GitErrorText, NamesClassesAndCodesInCamelCase) {
    const struct {
        int code, klass;
        std::string text;
    } cases[] = {
        {GIT_ERROR, GIT_ERROR_NONE, "m"},
        {GIT_ERROR, GIT_ERROR_OS, "m; class=Os (2)"},
        {GIT_EEXISTS, GIT_ERROR_NONE, "m; code=Exists (-4)"},
        {GIT_ENONFASTFORWARD, GIT_ERROR_FETCHHEAD, "m; class=FetchHead (21); code=NonFastForward (-11)"},
        {GIT_EMERGECONFLICT, GIT_ERROR_CHERRYPICK, "m; class=CherryPick (27); code=MergeConflict (-24)"},
        {GIT_EOWNER, GIT_ERROR_INTERNAL, "m; class=Internal (35); code=Owner (-36)"},
        {GIT_EAUTH, GIT_ERROR_SSH, "m; class=Ssh (23); code=Auth (-16)"},
        {-99, 99, "m; class=Unknown (99); code=Unknown (-99)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ((GitError{c.code, c.klass, "m"}.text()), c.text);
    }
}

TEST(GitErrorText, HasADistinctNameForEveryClassAndCodeOfLibgit2) {
    std::set<std::string> names;
    for (int klass = GIT_ERROR_NOMEMORY; klass <= GIT_ERROR_INTERNAL; ++klass) {
        std::string text = GitError{GIT_ERROR, klass, ""}.text();
        EXPECT_EQ(text.find("Unknown"), std::string::npos) << klass;
        names.insert(text);
    }
    EXPECT_EQ(names.size(), size_t(GIT_ERROR_INTERNAL));
    const int codes[] = {
        GIT_OK,           GIT_ENOTFOUND,  GIT_EEXISTS,        GIT_EAMBIGUOUS,  GIT_EBUFS,
        GIT_EUSER,        GIT_EBAREREPO,  GIT_EUNBORNBRANCH,  GIT_EUNMERGED,   GIT_ENONFASTFORWARD,
        GIT_EINVALIDSPEC, GIT_ECONFLICT,  GIT_ELOCKED,        GIT_EMODIFIED,   GIT_EAUTH,
        GIT_ECERTIFICATE, GIT_EAPPLIED,   GIT_EPEEL,          GIT_EEOF,        GIT_EINVALID,
        GIT_EUNCOMMITTED, GIT_EDIRECTORY, GIT_EMERGECONFLICT, GIT_PASSTHROUGH, GIT_ITEROVER,
        GIT_RETRY,        GIT_EMISMATCH,  GIT_EINDEXDIRTY,    GIT_EAPPLYFAIL,  GIT_EOWNER};
    names.clear();
    for (int code : codes) {
        std::string text = GitError{code, GIT_ERROR_NONE, ""}.text();
        EXPECT_EQ(text.find("Unknown"), std::string::npos) << code;
        names.insert(text);
    }
    EXPECT_EQ(names.size(), std::size(codes));
}
