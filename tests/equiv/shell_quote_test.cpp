#include "equiv/shell_quote.hpp"

#include <gtest/gtest.h>

#include "support/run_program.hpp"

using morvik::equiv::shell_quote;

TEST(ShellQuote, LeavesPlainWordsBareAndQuotesTheRest) {
    const struct {
        std::string argument, written;
    } cases[] = {
        {"main", "main"},
        {"feature/login", "feature/login"},
        {"HEAD~1", "HEAD~1"},
        {"stash@{0}", "'stash@{0}'"},
        {"Fix the typo", "'Fix the typo'"},
        {"it's", "'it'\\''s'"},
        {"caf\u00e9.txt", "'caf\u00e9.txt'"},
        {"", "''"},
        {"1.2.3", "1.2.3"},
        {"%^~+", "%^~+"},
        {"-q", "-q"},
        {"user.name=", "user.name="},
        {"a,b:c@d_e", "a,b:c@d_e"},
        {"'", "''\\'''"},
        {"~", "'~'"},
        {"~root", "'~root'"},
        {"~/notes.txt", "'~/notes.txt'"},
        {"a\\b", "'a\\b'"},
        {"$HOME", "'$HOME'"},
        {"*.txt", "'*.txt'"},
        {"a\nb", "'a\nb'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(shell_quote(c.argument), c.written);
    }
}

TEST(ShellQuote, QuotesEveryCharacterOutsideTheSafeSet) {
    for (char c : std::string_view(" \"'*?!$#&;()[]{}<>|\\`\t")) {
        SCOPED_TRACE(std::string(1, c));
        std::string argument = std::string("a") + c + "b";
        EXPECT_EQ(shell_quote(argument).front(), '\'');
    }
}

TEST(ShellQuote, WordsComeBackUnchangedThroughARealShell) {
    const std::string words[] = {
        "main",
        "HEAD~1",
        "it's",
        "''",
        "Fix the typo",
        "  two  blanks  ",
        "~",
        "~x",
        "~/x",
        "caf\u00e9.txt",
        "\u65e5\u672c",
        "",
        "$HOME `id` $(id)",
        "a\"b",
        "a\\b\\n",
        "*",
        "!x",
        "#x",
        "a;b|c&d",
        "line\nbreak",
        "tab\there",
        "-n",
        "stash@{0}",
    };
    for (const auto& word : words) {
        SCOPED_TRACE(word);
        auto run = morvik::test::run_program({"/bin/sh", "-c", "printf '%s\\n' " + shell_quote(word)});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out, word + "\n");
    }
}
