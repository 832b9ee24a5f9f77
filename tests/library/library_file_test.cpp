/*
 * Checks how a Library is read from and written to JSON. stored_example and example_library
 * describe the same content as text and as values, so loading, saving and compact serialization
 * can be compared against each other. load_library goes through a file, read_library takes the
 * text directly, and save_library writes the indented form that serialize_library gives without
 * blanks. The error cases compare complete messages, including line and column, and check that a
 * failed load or save leaves what was on disk.
 */
#include "library/library_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"

namespace morvik::library {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// Fixes key order, two-space indentation and the missing line end after the last brace. Unset
// optional fields appear as null, while an empty git layer has no key at all, as in the project
// and the repository. The doubled backslash before u00e9 puts the JSON escape itself into the
// text, so reading has to decode it.
const char* const stored_example =
    "{\n"
    "  \"profiles\": [\n"
    "    {\n"
    "      \"id\": \"p1\",\n"
    "      \"name\": \"Work\",\n"
    "      \"color\": \"#a6e3a1\",\n"
    "      \"ssh_key_path\": \"C:\\\\keys\\\\id_ed25519\",\n"
    "      \"use_agent\": false,\n"
    "      \"author_name\": \"Ada\",\n"
    "      \"author_email\": null,\n"
    "      \"always_merge_commit\": true,\n"
    "      \"git\": {\n"
    "        \"values\": {\n"
    "          \"pull_rebase\": \"true\"\n"
    "        }\n"
    "      }\n"
    "    }\n"
    "  ],\n"
    "  \"projects\": [\n"
    "    {\n"
    "      \"id\": \"j1\",\n"
    "      \"profile_id\": \"p1\",\n"
    "      \"name\": \"Tools\",\n"
    "      \"ssh_key_path\": null,\n"
    "      \"use_agent\": true,\n"
    "      \"always_merge_commit\": null\n"
    "    }\n"
    "  ],\n"
    "  \"repos\": [\n"
    "    {\n"
    "      \"id\": \"r1\",\n"
    "      \"profile_id\": \"p1\",\n"
    "      \"project_id\": null,\n"
    "      \"name\": \"r\\u00e9po\",\n"
    "      \"path\": \"/home/ada/r\\u00e9po\",\n"
    "      \"ssh_key_path\": null,\n"
    "      \"use_agent\": null,\n"
    "      \"always_merge_commit\": false\n"
    "    }\n"
    "  ],\n"
    "  \"git\": {\n"
    "    \"lists\": {\n"
    "      \"trusted_folders\": {\n"
    "        \"mode\": \"add\",\n"
    "        \"entries\": [\n"
    "          \"/srv/shared\"\n"
    "        ]\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "}";

// Must be kept equal to stored_example field by field. Fields not assigned on the profile, such as
// author_email and use_agent, rely on their defaults to match null and false in the text.
Library example_library() {
    Library library;
    Profile profile;
    profile.id = "p1";
    profile.name = "Work";
    profile.color = "#a6e3a1";
    profile.ssh_key_path = "C:\\keys\\id_ed25519";
    profile.author_name = "Ada";
    profile.always_merge_commit = true;
    profile.git.values["pull_rebase"] = "true";
    library.profiles.push_back(profile);
    // Filled by position: id, profile_id, name, key, agent, merge flag and git layer. A reordered
    // struct would put values into the wrong fields.
    library.projects.push_back(Project{"j1", "p1", "Tools", std::nullopt, true, std::nullopt, {}});
    library.repos.push_back(RepoEntry{
        "r1", "p1", std::nullopt, "r\u00e9po", "/home/ada/r\u00e9po", std::nullopt, std::nullopt, false, {}});
    library.git.lists["trusted_folders"] = {gitconfig::ListMode::Add, {"/srv/shared"}};
    return library;
}

// The stored text with the escapes of the example written as plain UTF-8, as the writer does.
std::string written_example() {
    std::string text = stored_example;
    // The escape is six characters long and its replacement contains no escape, so the search,
    // which starts from the front again, finds one fewer each round and ends.
    for (auto at = text.find("\\u00e9"); at != std::string::npos; at = text.find("\\u00e9"))
        text.replace(at, 6, "\u00e9");
    return text;
}

TEST(LoadLibrary, AMissingFileIsTheEmptyLibraryAndNothingIsWritten) {
    TempDir dir;
    // A missing file is a normal first start, not an error. A file that exists but is empty is
    // reported as corrupt, as the table further down shows.
    auto library = load_library(dir / "library.json");
    ASSERT_TRUE(library.has_value()) << library.error();
    EXPECT_EQ(*library, Library{});
    // The three arrays are written even when empty, while the empty git layer is left out.
    EXPECT_EQ(serialize_library(*library), R"({"profiles":[],"projects":[],"repos":[]})");
    EXPECT_FALSE(std::filesystem::exists(dir / "library.json"));
}

TEST(LoadLibrary, ReadsTheStoredFormAndSavingWritesTheSameBytes) {
    TempDir dir;
    write_file(dir / "library.json", stored_example);
    auto library = load_library(dir / "library.json");
    ASSERT_TRUE(library.has_value()) << library.error();
    EXPECT_EQ(*library, example_library());

    ASSERT_TRUE(save_library(*library, dir / "saved.json").has_value());
    // Compared with the rewritten example, since the escapes are read into characters and written
    // back as UTF-8. Apart from that the bytes must not differ.
    EXPECT_EQ(read_file(dir / "saved.json"), written_example());
}

TEST(SerializeLibrary, WritesTheCompactForm) {
    EXPECT_EQ(
        serialize_library(example_library()),
        R"({"profiles":[{"id":"p1","name":"Work","color":"#a6e3a1","ssh_key_path":"C:\\keys\\id_ed25519",)"
        R"("use_agent":false,"author_name":"Ada","author_email":null,"always_merge_commit":true,)"
        R"("git":{"values":{"pull_rebase":"true"}}}],)"
        R"("projects":[{"id":"j1","profile_id":"p1","name":"Tools","ssh_key_path":null,"use_agent":true,)"
        R"("always_merge_commit":null}],)"
        "\"repos\":[{\"id\":\"r1\",\"profile_id\":\"p1\",\"project_id\":null,\"name\":\"r\u00e9po\","
        "\"path\":\"/home/ada/"
        "r\u00e9po\",\"ssh_key_path\":null,\"use_agent\":null,\"always_merge_commit\":false}],"
        R"("git":{"lists":{"trusted_folders":{"mode":"add","entries":["/srv/shared"]}}}})");
}

TEST(LoadLibrary, ReportsACorruptFileWithItsPathAndPlaceAndLeavesIt) {
    const struct {
        // The place is the last byte the parser had read. {"profiles":[],"projects":[]} is 29
        // bytes long and the missing field is noticed at its closing brace, hence column 29; a
        // repeated key is reported at its closing quote. Empty text gives column 0, and a line
        // break starts a new line at column 0, so a tab after it is column 1. A byte order mark is
        // not skipped.
        std::string text, cause;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n\t", "EOF while parsing a value at line 2 column 1"},
        {"\xEF\xBB\xBF{\"profiles\":[],\"projects\":[],\"repos\":[]}", "expected value at line 1 column 1"},
        {R"({"profiles":[],"projects":[]})", "missing field `repos` at line 1 column 29"},
        {R"({"profiles":[],"projects":[],"repos":[],"repos":[]})",
         "duplicate field `repos` at line 1 column 47"},
        {"\"x\"", "invalid type: string \"x\", expected struct Library at line 1 column 3"},
        {"{\"profiles\":[{\"id\":\"p\",\"name\":\"n\",\"color\":\"c\"}],\n\"projects\":[],\"repos\":[]}",
         "missing field `use_agent` at line 1 column 46"},
        {R"({"profiles":[{"id":"p","name":"n","color":"c","use_agent":null}],"projects":[],"repos":[]})",
         "invalid type: null, expected a boolean at line 1 column 62"},
        {R"({"profiles":[{"id":"p","name":"n","color":"c","use_agent":true,"always_merge_commit":null}],)"
         R"("projects":[],"repos":[]})",
         "invalid type: null, expected a boolean at line 1 column 89"},
        {R"({"profiles":[],"projects":[],"repos":[{"id":"r","profile_id":"p","name":"n"}]})",
         "missing field `path` at line 1 column 76"},
        {R"({"profiles":[["p","n","c"]],"projects":[],"repos":[]})",
         "invalid length 3, expected struct Profile with 9 elements at line 1 column 26"},
        {R"({"profiles":[],"projects":[["j","p"]],"repos":[]})",
         "invalid length 2, expected struct Project with 7 elements at line 1 column 36"},
        {R"({"profiles":[],"projects":[],"repos":[["r","p",null,"n"]]})",
         "invalid length 4, expected struct RepoEntry with 9 elements at line 1 column 56"},
        {R"([[],[]])", "invalid length 2, expected struct Library with 4 elements at line 1 column 7"},
        {R"({"profiles":[],"projects":[],"repos":[],"git":{"raw":{},"raw":{}}})",
         "duplicate field `raw` at line 1 column 61"},
    };
    TempDir dir;
    const auto path = dir / "library.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write_file(path, c.text);
        auto library = load_library(path);
        ASSERT_FALSE(library.has_value());
        // The path comes in front of the cause, so the user can tell which file to repair.
        EXPECT_EQ(library.error(), path.string() + " is corrupt: " + c.cause);
        // Loading must not replace a file it cannot parse, or the user's data would be lost.
        EXPECT_EQ(read_file(path), c.text);
    }
}

TEST(LoadLibrary, AnswersTheSystemTextAloneWhenTheFileCannotBeRead) {
    TempDir dir;
    // A directory under the file's name exists but cannot be read as a file, so this is neither
    // the missing file nor the corrupt one. The message is the system's own, without the path in
    // front.
    std::filesystem::create_directory(dir / "library.json");
    auto library = load_library(dir / "library.json");
    ASSERT_FALSE(library.has_value());
    EXPECT_EQ(library.error(), "Is a directory (os error 21)");
}

TEST(LoadLibrary, FillsDefaultsSkipsUnknownKeysAndAcceptsArrays) {
    // Entries may be objects or arrays in field order. In ["q","m","d",null,false] the values are
    // id, name, color, key and agent, and the fields after them take their defaults. A project's
    // use_agent may be null, whereas the table above refuses null for a profile's.
    auto library = read_library(
        R"({"profiles":[{"id":"p","name":"n","color":"c","use_agent":true,"extra":{"a":[1,2]}},)"
        R"(["q","m","d",null,false]],)"
        R"("projects":[{"id":"j","profile_id":"p","name":"x","use_agent":null,"git":{}},["k","zz","y"]],)"
        R"("repos":[{"id":"r","profile_id":"p","name":"a","path":"/a"},["s","q",null,"b","/b"]],)"
        R"("unknown":true})");
    ASSERT_TRUE(library.has_value()) << library.error();
    ASSERT_EQ(library->profiles.size(), 2u);
    const Profile& p = library->profiles[0];
    EXPECT_TRUE(p.use_agent);
    EXPECT_EQ(p.ssh_key_path, std::nullopt);
    EXPECT_EQ(p.author_name, std::nullopt);
    EXPECT_EQ(p.author_email, std::nullopt);
    EXPECT_FALSE(p.always_merge_commit);
    EXPECT_TRUE(p.git.empty());
    EXPECT_EQ(library->profiles[1].id, "q");
    EXPECT_EQ(library->projects[0].use_agent, std::nullopt);
    // "zz" names no profile in this text, yet the project is loaded as it stands, so code that
    // follows the id must cope with finding nothing.
    EXPECT_EQ(library->projects[1].profile_id, "zz");  // relations are not checked
    EXPECT_EQ(library->repos[0].project_id, std::nullopt);
    // In the array form the path is the fifth value, after id, profile_id, project_id and name.
    EXPECT_EQ(library->repos[1].path, "/b");

    // Unknown keys and empty layers are gone from the written form; unset keys are null.
    std::string compact = serialize_library(*library);
    // Unknown keys are dropped on reading, so saving a loaded file removes them for good.
    EXPECT_EQ(compact.find("extra"), std::string::npos);
    EXPECT_EQ(compact.find("unknown"), std::string::npos);
    EXPECT_EQ(compact.find("\"git\""), std::string::npos);
    EXPECT_NE(compact.find(R"({"id":"p","name":"n","color":"c","ssh_key_path":null,"use_agent":true,)"
                           R"("author_name":null,"author_email":null,"always_merge_commit":false})"),
              std::string::npos);
}

TEST(SaveLibrary, AnswersTheWritersTextAndLeavesTheOldFile) {
    TempDir dir;
    // The directory occupies the target name, so the failure comes at the last step, when the
    // written file is renamed onto it.
    std::filesystem::create_directory(dir / "library.json");
    auto saved = save_library(example_library(), dir / "library.json");
    ASSERT_FALSE(saved.has_value());
    // Only the start is compared; the rest of the message is shown if the check fails.
    EXPECT_TRUE(saved.error().starts_with("could not rename ")) << saved.error();
    EXPECT_TRUE(std::filesystem::is_directory(dir / "library.json"));
}

}  // namespace
}  // namespace morvik::library
