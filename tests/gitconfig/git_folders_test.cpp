/*
 * Checks that configure_libgit2 creates its folders below a data folder and points libgit2's four
 * configuration search paths and its template path at them. Those paths are libgit2 options shared
 * by the whole process, so they are read back through git_libgit2_opts and outlast the test that
 * set them.
 */
#include "gitconfig/git_folders.hpp"

#include <git2.h>
#include <gtest/gtest.h>

#include "git/base/handles.hpp"
#include "git/opening/libgit2_init.hpp"
#include "support/temp_dir.hpp"

namespace morvik::gitconfig {
namespace {

namespace fs = std::filesystem;

// Reads a path back from libgit2 itself; a buffer without a pointer counts as an empty string.
std::string search_path(git_config_level_t level) {
    git::Buf path;
    EXPECT_EQ(git_libgit2_opts(GIT_OPT_GET_SEARCH_PATH, level, &path.raw), 0);
    return path.raw.ptr ? path.raw.ptr : "";
}

TEST(ConfigureLibgit2, MakesTheFoldersAndPointsLibgit2AtThem) {
    test::TempDir data;
    // Makes one of the folders beforehand, to show that an existing folder keeps its contents.
    test::write_file(data.path() / "git" / "global" / "kept.txt", "stays");
    auto folders = configure_libgit2(data.path());
    ASSERT_TRUE(folders.has_value()) << folders.error();
    EXPECT_EQ(folders->home, data.path() / "git" / "home");
    EXPECT_EQ(folders->templates, data.path() / "git" / "templates");
    for (const auto& folder : {folders->home / ".ssh", folders->system, folders->global, folders->xdg,
                               folders->programdata, folders->templates})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_EQ(test::read_file(folders->global / "kept.txt"), "stays");
    EXPECT_EQ(search_path(GIT_CONFIG_LEVEL_GLOBAL), folders->global.string());
    EXPECT_EQ(search_path(GIT_CONFIG_LEVEL_XDG), folders->xdg.string());
    EXPECT_EQ(search_path(GIT_CONFIG_LEVEL_SYSTEM), folders->system.string());
    EXPECT_EQ(search_path(GIT_CONFIG_LEVEL_PROGRAMDATA), folders->programdata.string());
    git::Buf templates;
    ASSERT_EQ(git_libgit2_opts(GIT_OPT_GET_TEMPLATE_PATH, &templates.raw), 0);
    EXPECT_STREQ(templates.raw.ptr, folders->templates.c_str());

    // All folders exist by now, and a repeated call must still succeed.
    auto again = configure_libgit2(data.path());
    ASSERT_TRUE(again.has_value()) << again.error();
}

TEST(ConfigureLibgit2, AFolderThatCannotBeMadeSetsNothing) {
    git::ensure_libgit2_initialised();
    // Compared with the value found here rather than a fixed one, because an earlier test may have
    // set it.
    std::string global_before = search_path(GIT_CONFIG_LEVEL_GLOBAL);
    test::TempDir data;
    // A file named "git" blocks every folder below it, and the first one reported is home/.ssh.
    test::write_file(data.path() / "git", "a file where the folder would go");
    auto folders = configure_libgit2(data.path());
    ASSERT_FALSE(folders.has_value());
    EXPECT_TRUE(folders.error().starts_with("could not create " +
                                            (data.path() / "git" / "home" / ".ssh").string() + ": "))
        << folders.error();
    EXPECT_EQ(search_path(GIT_CONFIG_LEVEL_GLOBAL), global_before);
}

TEST(ConfigureLibgit2, RefusesAFolderThatIsNotUtf8) {
    test::TempDir parent;
    // The byte 0xff cannot occur in UTF-8. The folder itself is not created here, only its path is
    // built.
    auto data = parent.path() / "bad\xff";
    auto folders = configure_libgit2(data);
    ASSERT_FALSE(folders.has_value());
    EXPECT_EQ(folders.error(),
              (data / "git" / "programdata").string() + " is not valid UTF-8, which libgit2 needs");
}

}  // namespace
}  // namespace morvik::gitconfig
