#include "equiv/redaction.hpp"

#include <gtest/gtest.h>

#include "equiv/ssh_command_prefix.hpp"

using namespace morvik::equiv;

TEST(RedactKeyPath, ReplacesTheKeyPathOfEveryPrefix) {
    const struct {
        std::string text, redacted;
    } cases[] = {
        {"GIT_SSH_COMMAND='ssh -i C:/keys/id_ed25519 -o IdentitiesOnly=yes' git push origin main",
         "GIT_SSH_COMMAND='ssh -i [redacted] -o IdentitiesOnly=yes' git push origin main"},
        {ssh_command_prefix("/path with blank/it's", false) + "git fetch origin",
         "GIT_SSH_COMMAND='ssh -i [redacted] -o IdentitiesOnly=yes' git fetch origin"},
        {"a GIT_SSH_COMMAND='ssh -i /k1 -o IdentitiesOnly=yes' git fetch; "
         "GIT_SSH_COMMAND='ssh -i /k2 -o IdentitiesOnly=yes' git push",
         "a GIT_SSH_COMMAND='ssh -i [redacted] -o IdentitiesOnly=yes' git fetch; "
         "GIT_SSH_COMMAND='ssh -i [redacted] -o IdentitiesOnly=yes' git push"},
        {"GIT_SSH_COMMAND=ssh -i /k git fetch", "GIT_SSH_COMMAND=ssh -i /k git fetch"},
        {"x -o IdentitiesOnly=yes GIT_SSH_COMMAND='ssh -i /k",
         "x -o IdentitiesOnly=yes GIT_SSH_COMMAND='ssh -i /k"},
        {"git fetch origin", "git fetch origin"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(redact_key_path(c.text), c.redacted);
    }
}

TEST(RedactJsonStrings, ChangesOnlyPrefixedStringsAtAnyDepth) {
    auto value = nlohmann::ordered_json::parse(R"({
        "commands": ["GIT_SSH_COMMAND='ssh -i /k -o IdentitiesOnly=yes' git fetch origin"],
        "count": 2,
        "nested": {"GIT_SSH_COMMAND='ssh -i /key -o IdentitiesOnly=yes'": [null, true, 1.5,
                   {"deep": "GIT_SSH_COMMAND='ssh -i /d -o IdentitiesOnly=yes' git push"}]},
        "plain": "git status"
    })");
    redact_json_strings(value);
    EXPECT_EQ(value.dump(),
              R"({"commands":["GIT_SSH_COMMAND='ssh -i [redacted] -o IdentitiesOnly=yes' git fetch origin"],)"
              R"("count":2,"nested":{"GIT_SSH_COMMAND='ssh -i /key -o IdentitiesOnly=yes'":[null,true,1.5,)"
              R"({"deep":"GIT_SSH_COMMAND='ssh -i [redacted] -o IdentitiesOnly=yes' git push"}]},)"
              R"("plain":"git status"})");
}

TEST(RedactJsonStrings, WorksOnPlainJsonAndOnABareString) {
    nlohmann::json value = "GIT_SSH_COMMAND='ssh -i /k -o IdentitiesOnly=yes' git fetch";
    redact_json_strings(value);
    EXPECT_EQ(value, "GIT_SSH_COMMAND='ssh -i [redacted] -o IdentitiesOnly=yes' git fetch");
    nlohmann::json number = 7;
    redact_json_strings(number);
    EXPECT_EQ(number, 7);
}
