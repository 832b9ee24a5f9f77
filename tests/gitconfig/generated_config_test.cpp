/*
 * Writes libraries of git settings out as configuration files in a data folder and checks the
 * files' names, text and permissions. The library as a whole gets the files starting with
 * "morvik.", and each repository gets files named after its id. Some settings go into a separate
 * "over" file, present only when it has entries. The tests also follow
 * git::current_generated_config, the record of the files now in force, which has to change
 * together with them.
 */
#include <gtest/gtest.h>

#include "gitconfig/generated_git_config.hpp"
#include "gitconfig/scope_files.hpp"
#include "library_fixture.hpp"
#include "support/temp_repo.hpp"

namespace morvik::gitconfig {
namespace {

using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

// Spelled out here rather than taken from the code under test, so a change to the generated text
// makes the comparisons fail.
const std::string header = "# Written by Morvik from its git settings; edits here are replaced.\n";

using GeneratedConfigTest = LibraryFixture;

TEST_F(GeneratedConfigTest, AnEmptyLibraryGetsTheHeaderAlone) {
    apply({});
    EXPECT_EQ(header.size(), 68u);
    EXPECT_EQ(read_file(generated("morvik.gitconfig")), header);
    EXPECT_EQ(read_file(data.path() / "git" / "global" / ".gitconfig"), header);
    EXPECT_EQ(fs::status(generated_folder(data.path())).permissions(), fs::perms::owner_all);
    // Files without content are left out altogether rather than written empty.
    for (const char* name : {"morvik.over.gitconfig", "morvik.ignore", "morvik.attributes"})
        EXPECT_FALSE(fs::exists(generated(name))) << name;
    auto config = git::current_generated_config();
    ASSERT_TRUE(config.has_value());
    // The record exists but equals a default one: a file holding only the header is not listed in
    // it.
    EXPECT_EQ(*config, git::GeneratedConfig{});
}

TEST_F(GeneratedConfigTest, WritesEveryEntryInItsOrder) {
    LibrarySettings library;
    // autocrlf is set here and again under raw below; the raw value "true" wins. The unknown name
    // is left out without an error.
    library.git.values = {{"autocrlf", "input"}, {"filemode", "false"}, {"not_a_setting", "x"}};
    // Rewrites are trimmed on both sides of the arrow. "no arrow" and " -> x", which has nothing
    // on its left, give no entry.
    library.git.lists = {{"ignore", {ListMode::Add, {"*.log", "build/"}}},
                         {"url_rewrites", {ListMode::Add, {"  old/ ->  new/ ", "no arrow", " -> x"}}},
                         {"push_url_rewrites", {ListMode::Add, {"a -> b"}}},
                         {"trusted_folders", {ListMode::Add, {"/srv/one", " /srv/two "}}}};
    library.git.raw = {{"core.autocrlf", "true"}, {"merge.conflictStyle", "diff3"}};
    apply(library);

    auto ignore = generated("morvik.ignore");
    EXPECT_EQ(read_file(ignore), "*.log\nbuild/\n");
    EXPECT_EQ(
        read_file(generated("morvik.gitconfig")),
        header + "[core]\n\tautocrlf = true\n\texcludesFile = " + ignore.string() +
            "\n[url \"new/\"]\n\tinsteadOf = old/\n[url \"b\"]\n\tpushInsteadOf = a\n"
            "[safe]\n\tdirectory = /srv/one\n\tdirectory = /srv/two\n[merge]\n\tconflictStyle = diff3\n");
    // filemode appears here and not in the main file, so the two files have to be read together to
    // see all settings.
    EXPECT_EQ(read_file(generated("morvik.over.gitconfig")), header + "[core]\n\tfilemode = false\n");
    EXPECT_EQ(read_file(data.path() / "git" / "global" / ".gitconfig"),
              read_file(generated("morvik.gitconfig")));
    // Git reads the file back, which shows that the repeated directory lines count as two values.
    EXPECT_EQ(test::run_git(data.path(), {"config", "-f", generated("morvik.gitconfig").string(), "--get-all",
                                          "safe.directory"}),
              "/srv/one\n/srv/two\n");
    EXPECT_EQ(git::current_generated_config()->library.over, generated("morvik.over.gitconfig"));
}

TEST_F(GeneratedConfigTest, EachRepositoryGetsItsMergedLayers) {
    test::TempDir folders;
    LibrarySettings library;
    library.git = values_layer({{"autocrlf", "input"}});
    // r1 and r3 name the same folder apart from a trailing slash, so only r1, the first, gets
    // files.
    library.repos = {
        {"r1", (folders.path() / "one").string(), {library.git, values_layer({{"filemode", "false"}})}},
        {"r2", (folders.path() / "two").string(), {library.git}},
        {"r3", (folders.path() / "one/").string(), {library.git, values_layer({{"symlinks", "false"}})}},
    };
    // Leftovers from before the run: r3.gitconfig and notes.txt must go, while the unknown
    // morvik.notes stays because of how its name starts.
    write_file(generated("r3.gitconfig"), "old\n");
    write_file(generated("notes.txt"), "x");
    write_file(generated("morvik.notes"), "kept");
    apply(library);

    EXPECT_EQ(read_file(generated("r1.gitconfig")), header + "[core]\n\tautocrlf = input\n");
    EXPECT_EQ(read_file(generated("r1.over.gitconfig")), header + "[core]\n\tfilemode = false\n");
    EXPECT_EQ(read_file(generated("r2.gitconfig")), header + "[core]\n\tautocrlf = input\n");
    EXPECT_FALSE(fs::exists(generated("r2.over.gitconfig")));
    EXPECT_FALSE(fs::exists(generated("r3.gitconfig"))) << "a second entry of one folder has no files";
    EXPECT_FALSE(fs::exists(generated("notes.txt")));
    EXPECT_TRUE(fs::exists(generated("morvik.notes")));

    auto config = git::current_generated_config();
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->repo_ids, (std::set<std::string>{"r1", "r2"}));
    EXPECT_EQ(config->repos.size(), 2u);
    // The lookup takes the repository's .git folder, although the library lists the folder that
    // contains it.
    auto one = git::generated_files_for(folders.path() / "one" / ".git");
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->gitconfig, generated("r1.gitconfig"));
    EXPECT_EQ(one->over, generated("r1.over.gitconfig"));
}

TEST_F(GeneratedConfigTest, IdsThatAreNoPlainFileNamesStayInsideTheFolder) {
    LibrarySettings library;
    // An id that would leave the folder, or clash with the library's own morvik.gitconfig, becomes
    // "~" and the hex of its bytes: "../" turns into 2e2e2f. Both repositories get a file even
    // with no layers.
    library.repos = {{"../escape", "/nowhere/a", {}}, {"morvik", "/nowhere/b", {}}};
    apply(library);
    EXPECT_FALSE(fs::exists(data.path() / "escape.gitconfig"));
    EXPECT_TRUE(fs::exists(generated("~2e2e2f657363617065.gitconfig")));
    EXPECT_TRUE(fs::exists(generated("~6d6f7276696b.gitconfig")));
    EXPECT_EQ(read_file(generated("morvik.gitconfig")), header);
}

TEST_F(GeneratedConfigTest, AFailedGenerationPutsEverythingBack) {
    LibrarySettings before;
    before.git.lists = {{"ignore", {ListMode::Add, {"*.tmp"}}}};
    before.repos = {{"r1", "/nowhere/one", {values_layer({{"filemode", "false"}})}}};
    apply(before);
    // Maps file names to contents, so an added, missing or changed file shows up alike. The global
    // file lies in another folder and is added under a key of its own.
    auto files_before = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(data.path() / "git-config"))
            files[entry.path().filename().string()] = read_file(entry.path());
        files["global"] = read_file(data.path() / "git" / "global" / ".gitconfig");
        return files;
    };
    auto snapshot = files_before();
    auto config = git::current_generated_config();

    LibrarySettings broken;
    broken.git.values = {{"autocrlf", "false"}};
    // r2 is valid and listed ahead of r1, whose raw key "core" has no dot and is refused. The
    // comparison below therefore also catches an r2 file left behind by the failed run.
    broken.repos = {{"r2", "/nowhere/two", {}}, {"r1", "/nowhere/one", {{{}, {}, {{"core", "x"}}}}}};
    auto applied = apply_git_settings(data.path(), broken);
    ASSERT_FALSE(applied.has_value());
    // The message names the final file, not a temporary one.
    EXPECT_EQ(applied.error(), "could not write core into " + generated("r1.gitconfig").string() +
                                   ": invalid config item name 'core'");
    EXPECT_EQ(files_before(), snapshot);
    // The record has to go on describing the restored files.
    EXPECT_EQ(git::current_generated_config(), config);
}

TEST_F(GeneratedConfigTest, ConfigFilesAreWrittenWholeAndPrivate) {
    auto target = data.path() / "git" / "global" / ".gitconfig";
    // The second a.b is no append, so it replaces the first and one line with 2 remains.
    auto written = write_config_file(target, {{"a.b", "1", false}, {"a.b", "2", false}, {"x.y", "3", true}});
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(read_file(target), header + "[a]\n\tb = 2\n[x]\n\ty = 3\n");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // The parent folder is not created on demand. The error names the hidden .tmp file beside the
    // target, since that is what gets created first.
    auto missing = data.path() / "no-folder" / "x.gitconfig";
    written = write_config_file(missing, {});
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), "could not create " +
                                   (data.path() / "no-folder" / ".x.gitconfig.tmp").string() +
                                   ": No such file or directory");
}

TEST_F(GeneratedConfigTest, PreviewShowsTheFilesOfOneScope) {
    EXPECT_EQ(generated_git_config(data.path(), std::nullopt), "");
    LibrarySettings library;
    library.git.lists = {{"attributes", {ListMode::Add, {"*.png binary"}}}};
    library.repos = {{"r1", "/nowhere/one", {library.git}}};
    apply(library);
    // No id means the library's own files. Each is shown as "# " and its path, its contents, then
    // two more newlines, which is why the text ends in three.
    EXPECT_EQ(generated_git_config(data.path(), std::nullopt),
              "# " + generated("morvik.gitconfig").string() + "\n" +
                  read_file(generated("morvik.gitconfig")) + "\n\n# " +
                  generated("morvik.attributes").string() + "\n*.png binary\n\n\n");
    EXPECT_TRUE(
        generated_git_config(data.path(), "r1").starts_with("# " + generated("r1.gitconfig").string()));
    EXPECT_EQ(generated_git_config(data.path(), "r9"), "");
    // This file really exists beside the git-config folder, so joining the id "../secret" to that
    // folder would show it. The preview has to stay empty.
    write_file(data.path() / "secret.gitconfig", "secret");
    EXPECT_EQ(generated_git_config(data.path(), "../secret"), "");
}

}  // namespace
}  // namespace morvik::gitconfig
