// The generated configuration text against libgit2's own writer, byte for byte.
#include "gitconfig/config_file_text.hpp"

#include <fmt/format.h>
#include <git2.h>
#include <gtest/gtest.h>

#include "git/base/handles.hpp"
#include "git/opening/libgit2_init.hpp"
#include "support/temp_dir.hpp"

namespace morvik::gitconfig {
namespace {

// What libgit2 writes for the same entries: a string set, or a multi-valued set with "^$".
std::string written_by_libgit2(const std::vector<ConfigEntry>& entries) {
    // libgit2 has to be initialised before the configuration calls below.
    git::ensure_libgit2_initialised();
    test::TempDir dir;
    const auto file = dir / "x.gitconfig";
    // The same starting text is passed to config_file_text, so the comparison covers what follows
    // a header.
    test::write_file(file, "# start\n");
    git_config* raw = nullptr;
    EXPECT_EQ(git_config_open_ondisk(&raw, file.c_str()), 0);
    git::Config config{raw};
    for (const auto& e : entries) {
        // "^$" matches only an empty value, so a key that already has a value gets a further line.
        // The plain string set replaces the value instead.
        int rc = e.append ? git_config_set_multivar(config.get(), e.key.c_str(), "^$", e.value.c_str())
                          : git_config_set_string(config.get(), e.key.c_str(), e.value.c_str());
        EXPECT_EQ(rc, 0) << e.key;
    }
    config.reset();
    return test::read_file(file);
}

TEST(ConfigFileText, LaysEntriesOutAsLibgit2Does) {
    // Each entry is key, value and whether to append. The third list sets a.b, A.c and a.B, so
    // section and name have to be matched across case as libgit2 does; the lists with subsections
    // cover dots, case and backslashes inside them.
    const std::vector<std::vector<ConfigEntry>> cases = {
        {},
        {{"core.autocrlf", "input", false}, {"core.excludesFile", "/a b/ignore", false}},
        {{"a.b", "1", false}, {"x.y", "3", true}, {"A.c", "2", false}, {"a.B", "4", false}},
        {{"url.git@h:.insteadOf", "https://h/", true},
         {"url.git@h:.insteadOf", "http://h/", true},
         {"url.Other.pushInsteadOf", "ssh://o/", true}},
        {{"safe.directory", "/srv/one", true}, {"safe.directory", "/srv/two", true}},
        {{"x.sub.with.dots.k", "v", false}, {"x.Sub.k", "w", false}},
        {{"user.name", " lead and trail ", false},
         {"user.email", "a#b;c", false},
         {"alias.q", "say \"hi\" \\ there\ttab", false},
         {"alias.e", "", false}},
        {{"sec.sub\\x.k", "v", false}},
    };
    for (const auto& entries : cases) {
        // front() needs an entry, so the empty list gets a name of its own.
        SCOPED_TRACE(entries.empty() ? "none" : entries.front().key);
        EXPECT_EQ(config_file_text("# start\n", entries), written_by_libgit2(entries));
    }
}

TEST(ConfigFileText, RefusesKeysLibgit2Refuses) {
    // In turn: no dot, no section, no name, a space in the section, a name starting with a dash,
    // and a line break in the subsection.
    for (const char* key : {"core", ".a", "a.", "a b.c", "a.-c", "a.sub\nx.c"}) {
        SCOPED_TRACE(key);
        auto checked = check_config_item_name(key);
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error(), fmt::format("invalid config item name '{}'", key));
    }
    EXPECT_TRUE(check_config_item_name("url.https://h/x.insteadOf").has_value());
}

}  // namespace
}  // namespace morvik::gitconfig
