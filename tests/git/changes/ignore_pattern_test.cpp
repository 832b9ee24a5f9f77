// Ignore patterns: the exact bytes appended, the same bytes from the command line under /bin/sh.
#include "git/changes/ignore_pattern.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/run_program.hpp"
#include "support/temp_repo.hpp"

namespace morvik::git {
namespace {

using test::TempRepo;

// Reads in binary mode, so a carriage return or a missing final line feed shows up in the
// comparison. A file that is not there gives "", the same as an empty one.
std::string bytes_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AddIgnorePattern, AppendsOneLineAsTheCommandLineDoes) {
    // An empty `existing` means the file is not there at all. `command` is what the shell
    // receives: `\\n` here reaches printf as `\n`, which it turns into a line feed. With "*.o" in
    // place, '\n%s\n' first ends that line and gives "*.o\n*.log\n"; a plain '%s\n' would give
    // "*.o*.log\n".
    const struct {
        std::string name, existing, pattern, after;
        IgnoreFile file;
        std::string message, command;
    } cases[] = {
        {"no file yet", "", " build/ ", "build/\n", IgnoreFile::Shared, "Added build/ to .gitignore.",
         "printf '%s\\n' build/ >> .gitignore"},
        {"no final line feed", "*.o", "*.log", "*.o\n*.log\n", IgnoreFile::Shared,
         "Added *.log to .gitignore.", "printf '\\n%s\\n' '*.log' >> .gitignore"},
        {"no final line feed after carriage returns", "# mine\r\n*.o", "*.log", "# mine\r\n*.o\n*.log\n",
         IgnoreFile::Shared, "Added *.log to .gitignore.", "printf '\\n%s\\n' '*.log' >> .gitignore"},
        {"carriage-return endings stay", "# mine\r\n*.o\r\n", "my folder/", "# mine\r\n*.o\r\nmy folder/\n",
         IgnoreFile::Shared, "Added my folder/ to .gitignore.", "printf '%s\\n' 'my folder/' >> .gitignore"},
        {"the local exclude file", "", "secret.txt", "secret.txt\n", IgnoreFile::Local,
         "Added secret.txt to .git/info/exclude.", "printf '%s\\n' secret.txt >> .git/info/exclude"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The command line alone does not make the folder.
        for (const bool by_shell : {false, true}) {
            // A new repository for each way, so the second run does not find the pattern the first
            // one added.
            auto repo = TempRepo::with_commits(1);
            // Without `.git/info`, the local case also shows that add_ignore_pattern makes the
            // folder itself.
            std::filesystem::remove_all(repo.path() / ".git/info");
            const auto target =
                repo.path() / (c.file == IgnoreFile::Local ? ".git/info/exclude" : ".gitignore");
            if (!c.existing.empty())
                repo.write(c.file == IgnoreFile::Local ? ".git/info/exclude" : ".gitignore", c.existing);
            if (by_shell) {
                std::filesystem::create_directories(target.parent_path());
                test::RunOptions options;
                // The commands name their file relative to the top of the work tree.
                options.cwd = repo.path();
                auto ran = test::run_program({"/bin/sh", "-c", c.command}, options);
                ASSERT_EQ(ran.exit_code, 0) << ran.err;
            } else {
                auto added = add_ignore_pattern(repo.path_text(), c.pattern, c.file);
                ASSERT_TRUE(added.has_value()) << added.error();
                EXPECT_EQ(added->message, c.message);
                // The answer must give the very command the other pass runs, so both ways are held
                // to the same bytes in `after`.
                EXPECT_EQ(added->commands, std::vector<std::string>{c.command});
            }
            EXPECT_EQ(bytes_of(target), c.after);
        }
    }
}

TEST(AddIgnorePattern, APatternThereAlreadyOrOverLinesIsNotWritten) {
    auto repo = TempRepo::with_commits(1);
    // Blanks around the pattern and a carriage return at the line's end do not keep it from
    // counting as the same pattern.
    repo.write(".gitignore", "  build/  \r\n*.o\n");
    auto again = add_ignore_pattern(repo.path_text(), "build/", IgnoreFile::Shared);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->message, "build/ is in .gitignore already.");
    EXPECT_TRUE(again->commands.empty());
    // Blanks alone leave no pattern once trimmed; a line feed or carriage return inside would
    // split it.
    for (const std::string pattern : {"  ", "a\nb", "a\rb"})
        EXPECT_EQ(add_ignore_pattern(repo.path_text(), pattern, IgnoreFile::Shared).error(),
                  "an ignore pattern is one line");
    // Checked after the repeat and all three refusals: none of them changed a byte.
    EXPECT_EQ(bytes_of(repo.path() / ".gitignore"), "  build/  \r\n*.o\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "?? .gitignore\n");
    // The local file is refused too, although it lies outside any working tree.
    for (const auto file : {IgnoreFile::Shared, IgnoreFile::Local})
        EXPECT_EQ(add_ignore_pattern(TempRepo::bare().path_text(), "x", file).error(),
                  "a bare repository has no working tree");
}

}  // namespace
}  // namespace morvik::git
