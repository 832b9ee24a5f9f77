/*
 * Pins the JSON form of the agent access record in both directions: which texts are read, the
 * exact text a record is written back as, and the exact message for what is refused. Longer inputs
 * come from fixture files, short ones stand inline, and all of them go through read_agent_access.
 * The last test covers deserialize_level, which takes an already parsed value and reports errors
 * without a line and column.
 */
#include "agent/agent_access_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "access_fixtures.hpp"
#include "agent/levels.hpp"
#include "source_dir.hpp"
#include "support/temp_dir.hpp"

namespace morvik::agent {
namespace {

using namespace test;
using morvik::test::read_file;

// The path starts from MORVIK_SOURCE_DIR, so the fixtures do not depend on the folder the test is
// run in.
std::string fixture(const std::string& name) {
    return read_file(std::filesystem::path(MORVIK_SOURCE_DIR) / "tests/agent/fixtures" / name);
}

// The comparisons on this text are byte for byte, so a change of indentation, key order or null
// handling in the writer fails them.
std::string written(const AgentAccess& access) {
    return json::write_json(access, json::Layout::Pretty);
}

// All five sections are written even when they hold nothing, and no newline follows the last
// brace.
constexpr std::string_view empty_written = R"({
  "morvik": {},
  "profiles": {},
  "projects": {},
  "repos": {},
  "sessions": {}
})";

// Reading is lenient and writing has one form. written_form.json must come back unchanged, while
// the other fixtures come back normalized: missing sections appear as {}, rule keys are in
// ascending order, and an absent folder is null. A rule key that names no tool, such as "bogus",
// is kept.
TEST(ReadAgentAccess, ReadsEveryAcceptedFormAndWritesItBackPretty) {
    const struct {
        std::string fixture;
        std::string written;
    } cases[] = {
        {"written_form.json", fixture("written_form.json")},
        {"levels_in_repos.json", R"({
  "morvik": {},
  "profiles": {},
  "projects": {},
  "repos": {
    "r1": {
      "add_worktree": "ask",
      "branches": "allow",
      "destructive": "off",
      "fetch": "allow",
      "history": "allow",
      "lfs_pull": "allow",
      "lock_file": "off",
      "read": "allow",
      "remote": "off",
      "remove_worktree": "off",
      "unlock_file": "off",
      "update_submodules": "allow",
      "working_tree": "allow"
    },
    "r2": {
      "branches": "off",
      "destructive": "off",
      "fetch": "allow",
      "history": "off",
      "other": "off",
      "read": "allow",
      "remote": "off",
      "working_tree": "off",
      "worktrees": "off"
    },
    "r3": {
      "fetch": "allow"
    },
    "r4": {}
  },
  "sessions": {}
})"},
        {"ask_null_modes.json", R"({
  "morvik": {
    "read": "allow"
  },
  "profiles": {},
  "projects": {},
  "repos": {
    "r1": {
      "push": "ask"
    }
  },
  "sessions": {
    "s1": {
      "label": "x",
      "folder": null,
      "first_seen": 1,
      "last_seen": 2,
      "repos": {
        "r1": {
          "history": "off"
        }
      }
    }
  }
})"},
        {"array_forms.json", R"({
  "morvik": {
    "read": "allow"
  },
  "profiles": {},
  "projects": {
    "j1": {
      "remote": "ask"
    }
  },
  "repos": {
    "r1": {
      "branches": "allow",
      "destructive": "allow",
      "fetch": "allow",
      "history": "allow",
      "other": "allow",
      "read": "allow",
      "remote": "allow",
      "working_tree": "allow",
      "worktrees": "allow"
    }
  },
  "sessions": {
    "s1": {
      "label": "Claude",
      "folder": null,
      "first_seen": 1,
      "last_seen": 2,
      "repos": {
        "r1": {
          "push": "allow"
        }
      }
    },
    "s2": {
      "label": "Codex",
      "folder": "/w",
      "first_seen": 3,
      "last_seen": 4,
      "repos": {}
    }
  }
})"},
        {"unknown_keys.json", R"({
  "morvik": {
    "bogus": "allow",
    "push": "allow"
  },
  "profiles": {},
  "projects": {},
  "repos": {
    "r1": {
      "read": "allow"
    }
  },
  "sessions": {
    "s1": {
      "label": "a",
      "folder": null,
      "first_seen": 1,
      "last_seen": 2,
      "repos": {}
    }
  }
})"},
        {"blanks_everywhere.json", R"({
  "morvik": {},
  "profiles": {
    "p1": {
      "fetch": "allow"
    }
  },
  "projects": {},
  "repos": {},
  "sessions": {}
})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        auto access = read_agent_access(fixture(c.fixture));
        // Has to be an ASSERT, because the next line dereferences the result, which holds no
        // record after a refusal. It also ends the loop, so later cases do not run.
        ASSERT_TRUE(access.has_value()) << access.error();
        EXPECT_EQ(written(*access), c.written);
    }
}

// The record does not remember that a level was named; it holds only the rules the level stood
// for. In r3 the key "fetch" with a mode is an ordinary rule, so it stays a single entry instead
// of the nine that Level::Fetch expands to.
TEST(ReadAgentAccess, ExpandsALevelAtOnceAndReadsRulesOtherwise) {
    auto access = read_agent_access(fixture("levels_in_repos.json"));
    ASSERT_TRUE(access.has_value()) << access.error();
    EXPECT_EQ(access->repos.at("r1"), expand_level(Level::Write));
    EXPECT_EQ(access->repos.at("r2"), expand_level(Level::Fetch));
    EXPECT_EQ(access->repos.at("r3"), (Rules{{"fetch", allow}}));
}

// Whitespace around the object is accepted and no section is required. This differs from a text
// with nothing but whitespace, which the next test expects to be refused.
TEST(ReadAgentAccess, ReadsAnEmptyObjectAsTheEmptyRecord) {
    auto access = read_agent_access(" {} \n");
    ASSERT_TRUE(access.has_value()) << access.error();
    EXPECT_EQ(*access, AgentAccess{});
    EXPECT_EQ(written(*access), empty_written);
}

// Refusal covers the whole text: one bad entry yields an error and no partial record. Level names
// are taken under "repos" but not under "profiles" or in a session's "repos", where a map is
// expected, and mode names are case-sensitive. A session lacking both folder and last_seen is
// refused for last_seen, so folder may be left out.
TEST(ReadAgentAccess, RefusesWhatItCannotRead) {
    // Columns count from 1, and an empty text gives column 0. In {"morvik": {},} the comma is
    // character 14 and the brace after it is character 15, which is the column reported for the
    // trailing comma.
    const struct {
        std::string text, error;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {" \n\t", "EOF while parsing a value at line 2 column 1"},
        {"5", "invalid type: integer `5`, expected struct AgentAccess at line 1 column 1"},
        {R"("x")", "invalid type: string \"x\", expected struct AgentAccess at line 1 column 3"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"{}{}", "trailing characters at line 1 column 3"},
        {R"({"morvik": {},})", "trailing comma at line 1 column 15"},
        {fixture("duplicate_root_key.json"), "duplicate field `morvik` at line 1 column 36"},
        {R"({"repos": {"r1": "writer"}})",
         "data did not match any variant of untagged enum Entry at line 1 column 26"},
        {R"({"profiles": {"p1": "write"}})",
         "invalid type: string \"write\", expected a map at line 1 column 27"},
        {R"({"morvik": {"push": "Allow"}})",
         "unknown variant `Allow`, expected one of `off`, `ask`, `allow` at line 1 column 27"},
        {R"({"sessions": {"s": {"label": "a", "first_seen": 1}}})",
         "missing field `last_seen` at line 1 column 50"},
        {R"({"sessions": {"s": {"first_seen": 1, "last_seen": 2}}})",
         "missing field `label` at line 1 column 52"},
        {R"({"sessions": {"s": {"label": "a", "label": "b", "first_seen": 1, "last_seen": 2}}})",
         "duplicate field `label` at line 1 column 41"},
        {R"({"sessions": {"s": {"label": "a", "first_seen": 1.5, "last_seen": 2}}})",
         "invalid type: floating point `1.5`, expected i64 at line 1 column 51"},
        {R"({"sessions": {"s": ["a", null, 1]}})",
         "invalid length 3, expected struct RememberedSession with 5 elements at line 1 column 33"},
        {R"({"sessions": {"s": {"label": "a", "first_seen": 1, "last_seen": 2, "repos": {"r": "push"}}}})",
         "invalid type: string \"push\", expected a map at line 1 column 88"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto access = read_agent_access(c.text);
        ASSERT_FALSE(access.has_value());
        EXPECT_EQ(access.error(), c.error);
    }
}

// A level comes as a bare name or as an object whose single key is the name and whose value is
// null. A plain null is a successful answer meaning no level, which differs from an error.
TEST(DeserializeLevel, ReadsANameAnObjectOrNull) {
    // As parsed from a request, positions kept.
    auto level = [](std::string_view text) { return deserialize_level(*json::parse_json(text)); };
    const struct {
        std::string text;
        std::optional<Level> level;
    } read[] = {
        {R"("push_always")", Level::PushAlways},
        {R"({"write_ask": null})", Level::WriteAsk},
        {"null", std::nullopt},
    };
    for (const auto& c : read) {
        auto result = level(c.text);
        ASSERT_TRUE(result.has_value()) << result.error();
        // Two layers are checked here: the result must succeed, and the optional inside it may
        // still be empty, as it is for "null".
        EXPECT_EQ(*result, c.level) << c.text;
    }
    // Two keys are refused even when each names a level, since there would be no telling which one
    // applies. A single valid key is refused too when its value is not null.
    const struct {
        std::string text, error;
    } refused[] = {
        {"3", "invalid type: integer `3`, expected string or map"},
        {"[]", "invalid type: sequence, expected string or map"},
        {"true", "invalid type: boolean `true`, expected string or map"},
        {R"("writer")",
         "unknown variant `writer`, expected one of `read`, `fetch`, `write_ask`, `write`, `push`, "
         "`push_always`"},
        {R"({"read": null, "push": null})", "invalid value: map, expected map with a single key"},
        {R"({"read": "x"})", "invalid type: string \"x\", expected unit"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        auto result = level(c.text);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error);
    }
}

}  // namespace
}  // namespace morvik::agent
