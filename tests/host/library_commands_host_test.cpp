// The library commands end to end through the headless host: after each answer, library.json,
// the generated git configuration and agent-access.json say what the answer says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/run_program.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Changes the library through the host and compares each answer with the files in the data folder.
// A test calls start() first, then edit for a change that must succeed and refused for one that
// must not. edit checks that the answer, library.json and get_library agree, and refused checks
// that the file has not changed, so the tests themselves look only at the fields and the other
// files that matter to them. The paths are built from dir, so dir has to stay the first member.
class LibraryThroughTheHost : public ::testing::Test {
protected:
    TempDir dir;
    fs::path data = dir / "data";
    fs::path library_file = data / "library.json";
    fs::path access_file = data / "agent-access.json";
    std::unique_ptr<RunningHost> host;
    // Numbers the logs, so a restart within a test writes to a new file and the earlier log is
    // kept.
    int starts = 0;

    // The old host is ended first. Assigning the new one directly would start it while the old one
    // still used the same data folder. The ASSERT leaves only this function, not the test that
    // called it.
    void start() {
        host.reset();
        host = std::make_unique<RunningHost>(data, dir / ("host-" + std::to_string(++starts) + ".log"));
        ASSERT_TRUE(host->is_serving()) << host->log();
    }

    // Calls the command, expects a library, and checks that library.json holds exactly it.
    Json edit(const std::string& command, const Json& record) {
        HostReply reply = host->invoke(command, record.dump());
        EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
        // Without a success there is no library to compare, so the checks below are skipped.
        if (reply.status != "200") return Json::object();
        std::string stored = read_file(library_file);
        EXPECT_NE(stored.back(), '\n');
        // Parsing and dumping drops the file's indentation but keeps the order of its keys, so the
        // order must match the answer as well.
        EXPECT_EQ(Json::parse(stored).dump(), reply.body) << command;
        EXPECT_EQ(host->invoke("get_library", "{}").body, reply.body);
        return Json::parse(reply.body);
    }

    // A refusal: the error text, and library.json as it was.
    void refused(const std::string& command, const Json& record, const std::string& error) {
        // A missing file counts as empty text before and after, so a refused command must not put
        // content into a new one either.
        std::string before = fs::exists(library_file) ? read_file(library_file) : "";
        HostReply reply = host->invoke(command, record.dump());
        EXPECT_EQ(reply.status, "400") << command;
        EXPECT_EQ(reply.body, Json(error).dump()) << command;
        EXPECT_EQ(fs::exists(library_file) ? read_file(library_file) : "", before) << command;
    }

    std::string generated(const std::string& name) const { return (data / "git-config" / name).string(); }
};

// Git itself reads the file, so this also shows that the syntax is valid. The value comes back
// with a newline, as in true followed by a line end.
std::string git_config_value(const std::string& file, const std::string& key) {
    return run_git(fs::temp_directory_path(), {"config", "--file", file, key});
}

TEST_F(LibraryThroughTheHost, EditsTheLibraryAndEveryFileThatFollowsFromIt) {
    start();
    EXPECT_EQ(host->invoke("get_library", "{}").body, R"({"profiles":[],"projects":[],"repos":[]})");

    // The spaces around the name are dropped: the library holds Work, as checked below.
    Json library = edit("create_profile", {{"name", " Work "}, {"color", "#a6e3a1"}});
    const std::string work = library["profiles"][0]["id"];
    library = edit("create_profile", {{"name", "Home"}, {"color", "#f38ba8"}});
    const std::string home = library["profiles"][1]["id"];
    library = edit("create_project", {{"profileId", work}, {"name", "Tools"}});
    const std::string tools = library["projects"][0]["id"];
    EXPECT_EQ(library["profiles"][0]["name"], "Work");
    EXPECT_TRUE(fs::is_regular_file(generated("morvik.gitconfig")));

    // A real repository and its linked worktree: the worktree stands for its main repository.
    TempRepo repo = TempRepo::with_commits(2);
    const fs::path worktree = repo.path().parent_path() / "wt";
    repo.git({"worktree", "add", "-q", "-b", "topic", worktree.string()});
    // The stored path has its symbolic links resolved, so the expected one must be resolved too.
    const std::string main = fs::canonical(repo.path()).string();
    library =
        edit("add_repository", {{"profileId", work}, {"projectId", tools}, {"path", worktree.string()}});
    ASSERT_EQ(library["repos"].size(), 1u);
    EXPECT_EQ(library["repos"][0]["path"], main);
    EXPECT_EQ(library["repos"][0]["name"], "repo");
    EXPECT_EQ(library["repos"][0]["project_id"], tools);
    const std::string first = library["repos"][0]["id"];
    // Both paths lead to the same repository, but the worktree gets a message of its own. These
    // records have no projectId, which is accepted like null.
    refused("add_repository", {{"profileId", work}, {"path", worktree.string()}},
            "this folder is a worktree of a repository already in this profile: it shows under it");
    refused("add_repository", {{"profileId", work}, {"path", main}},
            "this repository is already in this profile");
    // The same folder may be in another profile. It gets a second entry with its own id.
    library =
        edit("add_repository", {{"profileId", home}, {"projectId", nullptr}, {"path", repo.path_text()}});
    const std::string second = library["repos"][1]["id"];
    // One folder has one set of generated files: those of its first entry.
    EXPECT_TRUE(fs::is_regular_file(generated(first + ".gitconfig")));
    EXPECT_FALSE(fs::exists(generated(second + ".gitconfig")));

    // The profile already holds this folder through the first entry, so the move is refused just
    // as adding it would be.
    refused("move_repository", {{"repoId", second}, {"profileId", work}},
            "this repository is already in this profile");
    // A move without projectId takes the repository out of its project, even within the same
    // profile. The next move puts it back into Tools.
    library = edit("move_repository", {{"repoId", first}, {"profileId", work}});
    EXPECT_EQ(library["repos"][0]["project_id"], nullptr);
    library = edit("move_repository", {{"repoId", first}, {"profileId", work}, {"projectId", tools}});
    library = edit("rename_project", {{"projectId", tools}, {"name", "  Kit "}});
    EXPECT_EQ(library["projects"][0]["name"], "Kit");

    library = edit("set_repository_auth",
                   {{"repoId", first}, {"sshKeyPath", "/keys/id_ed25519"}, {"useAgent", false}});
    EXPECT_EQ(library["repos"][0]["ssh_key_path"], "/keys/id_ed25519");
    EXPECT_EQ(library["repos"][0]["use_agent"], false);
    // A setting left out of the record is stored as null.
    library = edit("set_project_auth", {{"projectId", tools}, {"useAgent", true}});
    EXPECT_EQ(library["projects"][0]["use_agent"], true);
    EXPECT_EQ(library["projects"][0]["ssh_key_path"], nullptr);
    library = edit("set_merge_commit", {{"kind", "repo"}, {"id", first}, {"value", true}});
    EXPECT_EQ(library["repos"][0]["always_merge_commit"], true);
    // This command does not take the profile level. A profile's value is set through
    // update_profile, as the next edit does.
    refused("set_merge_commit", {{"kind", "profile"}, {"id", work}, {"value", true}},
            "unknown level: profile");
    library = edit("update_profile", {{"profileId", home},
                                      {"name", "Home"},
                                      {"color", "#fff"},
                                      {"useAgent", true},
                                      {"authorName", " Ada "},
                                      {"alwaysMergeCommit", true}});
    EXPECT_EQ(library["profiles"][1]["author_name"], "Ada");
    EXPECT_EQ(library["profiles"][1]["always_merge_commit"], true);

    // Settings reach the generated configuration of the repository they were set on.
    library = edit("set_git_settings",
                   {{"kind", "repo"}, {"id", first}, {"settings", {{"values", {{"fetch_prune", "true"}}}}}});
    // Only the part that was set is stored: there is no empty lists entry beside values.
    EXPECT_EQ(library["repos"][0]["git"], Json::parse(R"({"values":{"fetch_prune":"true"}})"));
    // The setting fetch_prune becomes git's key fetch.prune in the file of this repository.
    EXPECT_EQ(git_config_value(generated(first + ".gitconfig"), "fetch.prune"), "true\n");
    refused("set_git_settings",
            {{"kind", "profile"},
             {"id", work},
             {"settings", {{"lists", {{"trusted_folders", {{"mode", "add"}, {"entries", {"/srv"}}}}}}}}},
            "trusted_folders is set at the Morvik level only");
    // The spaces and the last slash are removed before the path is stored, so the second call
    // names the same folder and adds no duplicate.
    library = edit("trust_folder", {{"path", " /srv/shared/ "}});
    library = edit("trust_folder", {{"path", "/srv/shared"}});
    EXPECT_EQ(library["git"],
              Json::parse(R"({"lists":{"trusted_folders":{"mode":"add","entries":["/srv/shared"]}}})"));
    EXPECT_FALSE(fs::exists(access_file));  // no edit removed anything agent rules named

    // Agent rules for the Work profile and its repository, as a later start reads them.
    test::write_file(access_file,
                     Json{{"profiles", {{work, {{"read", "allow"}}}, {home, {{"read", "allow"}}}}},
                          {"repos", {{first, {{"fetch", "allow"}}}, {second, {{"fetch", "allow"}}}}}}
                         .dump(2));
    start();
    // The project and the repository entry of the profile go with it. The entry in the Home
    // profile stays, although it names the same folder.
    library = edit("delete_profile", {{"profileId", work}});
    EXPECT_EQ(library["profiles"].size(), 1u);
    EXPECT_EQ(library["projects"].size(), 0u);
    ASSERT_EQ(library["repos"].size(), 1u);
    EXPECT_EQ(library["repos"][0]["id"], second);
    EXPECT_FALSE(fs::exists(generated(first + ".gitconfig")));
    // This file did not exist before. With the first entry gone, the second is the folder's first
    // entry and gets the generated files.
    EXPECT_TRUE(fs::exists(generated(second + ".gitconfig")));
    Json access = Json::parse(read_file(access_file));
    // The extra parentheses are needed because the preprocessor would split the macro's argument
    // at the comma inside the braces.
    EXPECT_EQ(access["profiles"], (Json{{home, {{"read", "allow"}}}}));
    EXPECT_EQ(access["repos"], (Json{{second, {{"fetch", "allow"}}}}));
    refused("delete_profile", {{"profileId", work}}, "no such profile");
}

TEST_F(LibraryThroughTheHost, KeepsANewDataFolderAndItsFilesPrivate) {
    start();
    // One edit is enough to bring library.json into being before its permissions are read.
    Json library = edit("create_profile", {{"name", "Work"}, {"color", "#a6e3a1"}});
    const auto only_owner = fs::perms::owner_read | fs::perms::owner_write;
    for (const fs::path& folder : {data, data / "logs", data / "git-config", data / "git" / "global"}) {
        SCOPED_TRACE(folder.string());
        // The comparison is exact, so a single bit for the group or for others fails it. Folders
        // need 0700, and the files below need 0600.
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    }
    for (const fs::path& file :
         {library_file, data / "logs" / "Morvik.log", data / "git-config" / "morvik.gitconfig"}) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(fs::status(file).permissions(), only_owner);
    }
}

TEST_F(LibraryThroughTheHost, AddsAWorkFolderWhoseGitFolderLiesElsewhereUnderItselfWithItsSettings) {
    start();
    // With a separate git folder, .git in work is only a file that points to store.git. The entry
    // must still get the path and name of work.
    run_git(dir.path(),
            {"init", "-q", "--separate-git-dir", (dir / "store.git").string(), (dir / "work").string()});
    // This is the only file in the work folder, so the status counts 0 changed files only if the
    // ignore list is applied.
    write_file(dir / "work" / "build.log", "x");
    Json library = edit("create_profile", {{"name", "Work"}, {"color", "#a6e3a1"}});
    const std::string work = library["profiles"][0]["id"];
    library = edit("add_repository",
                   {{"profileId", work}, {"projectId", nullptr}, {"path", (dir / "work").string()}});
    ASSERT_EQ(library["repos"].size(), 1u);
    EXPECT_EQ(library["repos"][0]["path"], (dir / "work").string());
    EXPECT_EQ(library["repos"][0]["name"], "work");
    const std::string id = library["repos"][0]["id"];
    Json layer = {{"lists", {{"ignore", {{"mode", "add"}, {"entries", {"*.log"}}}}}}};
    edit("set_git_settings", {{"kind", "repo"}, {"id", id}, {"settings", layer}});
    // The record names only the path, so the host has to find the repository's settings from that.
    HostReply status = host->invoke("repo_status", Json{{"path", (dir / "work").string()}}.dump());
    ASSERT_EQ(status.status, "200") << status.body;
    EXPECT_EQ(Json::parse(status.body)["changed_files"], 0) << "the repository's ignore list applies";
}

TEST_F(LibraryThroughTheHost, AFolderOfAnotherUserIsAnOwnershipErrorUntilItIsTrusted) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a folder of another user needs root";
    start();
    const fs::path folder = dir / "theirs";
    run_git(dir.path(), {"init", "-q", folder.string()});
    // If the owner did not change, the refusal expected below could not come, so the test stops
    // here.
    ASSERT_EQ(run_program({"chown", "-R", "nobody", folder.string()}).exit_code, 0);
    Json library = edit("create_profile", {{"name", "Work"}, {"color", "#a6e3a1"}});
    const std::string work = library["profiles"][0]["id"];
    // The same record is sent before and after the trust, so the trust is the only thing that can
    // change the result.
    const Json add = {{"profileId", work}, {"projectId", nullptr}, {"path", folder.string()}};
    refused("add_repository", add,
            "could not open " + folder.string() + ": repository path '" + folder.string() +
                "' is not owned by current user; class=Config (7); code=Owner (-36)");
    edit("trust_folder", {{"path", folder.string()}});
    library = edit("add_repository", add);
    EXPECT_EQ(library["repos"].size(), 1u);
}

TEST_F(LibraryThroughTheHost, ACorruptLibraryStopsTheStartWithItsPathAndPlaceAndIsLeftAsItWas) {
    fs::create_directories(data);
    const std::string corrupt = "{\n  \"profiles\": [],\n  \"projects\": []\n  \"repos\": []\n}";
    write_file(library_file, corrupt);
    // start() would fail the test here, as it demands a host that serves.
    RunningHost failing{data, dir / "host.log"};
    EXPECT_FALSE(failing.is_serving());
    // The log is read only after the process has ended, so the error must be in it by then.
    ASSERT_TRUE(failing.wait_until_ended());
    EXPECT_NE(failing.log().find("Failed to setup app: " + library_file.string() +
                                 " is corrupt: expected `,` or `}` at line 4 column 3"),
              std::string::npos)
        << failing.log();
    // The failed start must not repair or replace the file, so its text is compared as a whole.
    EXPECT_EQ(read_file(library_file), corrupt);
}

}  // namespace
}  // namespace morvik::test
