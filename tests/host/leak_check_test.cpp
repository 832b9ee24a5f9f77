// The leak check of the command paths: the host linked with LeakSanitizer is driven through the
// library edits, the repository reads (also of branches with upstreams), a fetch, clones of a
// repository with a Git LFS file and a submodule, a submodule update and the SSH-host list that
// once leaked inside libgit2, and
// must end with exit code 0 (LeakSanitizer ends a leaking process with 23 and its report).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/host_event_stream.hpp"
#include "support/lfs_server.hpp"
#include "support/run_program.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"
#include "source_dir.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr const char* leak_checked_host = "morvik-test-host-lsan";

// A repository with commits and SSH remotes, one of them rewritten by the repository's own
// configuration.
fs::path repository_with_ssh_remotes(const fs::path& folder) {
    run_git(folder.parent_path(), {"init", "-q", "-b", "main", folder.string()});
    run_git(folder, {"commit", "-q", "--allow-empty", "-m", "first"});
    run_git(folder, {"commit", "-q", "--allow-empty", "-m", "second"});
    run_git(folder, {"remote", "add", "origin", "git@code.example:team/app.git"});
    run_git(folder, {"remote", "add", "mirror", "https://mirror.example/app.git"});
    run_git(folder, {"config", "url.ssh://git@mirror.example/.insteadOf", "https://mirror.example/"});
    return folder;
}

// A clone of a local repository whose branches track the remote's: the fetch and the upstream
// reads of the clean-up plan go through libgit2's remote code.
fs::path clone_with_upstreams(const fs::path& folder) {
    const fs::path upstream = folder.parent_path() / (folder.filename().string() + "-upstream");
    repository_with_ssh_remotes(upstream);
    run_git(upstream, {"branch", "feature"});
    run_git(folder.parent_path(), {"clone", "-q", upstream.string(), folder.string()});
    run_git(folder, {"branch", "-q", "--track", "feature", "origin/feature"});
    run_git(upstream, {"commit", "-q", "--allow-empty", "-m", "third"});
    return folder;
}

// A repository with a submodule by path and a file in Git LFS on the test server.
fs::path repository_with_submodule_and_lfs(const fs::path& folder, const LfsServer& server) {
    const fs::path library = folder.parent_path() / (folder.filename().string() + "-library");
    run_git(folder.parent_path(), {"init", "-q", "-b", "main", library.string()});
    run_git(library, {"commit", "-q", "--allow-empty", "-m", "library"});
    run_git(folder.parent_path(), {"init", "-q", "-b", "main", folder.string()});
    run_git(folder, {"lfs", "install", "--local"});
    write_file(folder / ".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text\n");
    write_file(folder / ".lfsconfig", "[lfs]\n\turl = " + server.url() + "\n");
    const std::string content(5000, 'z');
    write_file(folder / "big.bin", content);
    server.put_object(content);
    run_git(folder, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", library.string(), "lib"});
    run_git(folder, {"add", "-A"});
    run_git(folder, {"commit", "-q", "-m", "first"});
    return folder;
}

Json call(const RunningHost& host, const std::string& command, const Json& record) {
    HostReply reply = host.invoke(command, record.dump());
    EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
    return reply.status == "200" ? Json::parse(reply.body) : Json();
}

TEST(LeakCheck, TheCommandPathsLeakNothing) {
    if (!fs::exists(binary_dir() / leak_checked_host))
        GTEST_SKIP() << "a sanitized build checks leaks itself";
    TempDir dir;
    const fs::path one = repository_with_ssh_remotes(dir / "one");
    const fs::path two = repository_with_ssh_remotes(dir / "two");
    const fs::path three = clone_with_upstreams(dir / "three");
    LfsServer lfs;
    const fs::path four = repository_with_submodule_and_lfs(dir / "four", lfs);
    const std::string suppressions = std::string(MORVIK_SOURCE_DIR) + "/tests/host/leak_suppressions.txt";
    ::setenv("LSAN_OPTIONS", ("suppressions=" + suppressions + ":malloc_context_size=40:fast_unwind_on_malloc=0").c_str(), 1);
    RunningHost host{dir / "data", dir / "host.log", {}, leak_checked_host};
    ::unsetenv("LSAN_OPTIONS");
    ASSERT_TRUE(host.is_serving()) << host.log();
    HostEventStream stream{host};

    Json library = call(host, "create_profile", {{"name", "Work"}, {"color", "#a6e3a1"}});
    const std::string profile = library["profiles"][0]["id"];
    for (const fs::path& repo : {one, two, three})
        call(host, "add_repository",
             {{"profileId", profile}, {"projectId", nullptr}, {"path", repo.string()}});
    const Json rewrites = {
        {"lists",
         {{"url_rewrites", {{"mode", "add"}, {"entries", {"https://a.example/ -> git@a.example:"}}}},
          {"trusted_folders", {{"mode", "add"}, {"entries", {"/srv/shared"}}}}}}};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        call(host, "set_git_settings", {{"kind", "morvik"}, {"id", nullptr}, {"settings", rewrites}});
        call(host, "trust_folder", {{"path", (dir / "shared").string()}});
        Json hosts = call(host, "known_hosts", Json::object());
        EXPECT_TRUE(hosts.contains("hosts"));
        const std::string fetch =
            call(host, "start_fetch_job",
                 {{"repoPath", three.string()}, {"sshKeyPath", nullptr}, {"useAgent", false}});
        auto fetched = stream.wait_for_job(fetch);
        EXPECT_EQ(fetched.back()["kind"], "done") << fetched.back().dump();
        // Cloned with its submodule, then without it and the submodule set up by an update.
        for (bool submodules : {true, false}) {
            const fs::path dest =
                dir / "clones" / (std::to_string(round) + (submodules ? "-with" : "-without"));
            const std::string clone = call(host, "start_clone_job",
                                           {{"url", four.string()},
                                            {"dest", dest.string()},
                                            {"submodules", submodules},
                                            {"sshKeyPath", nullptr},
                                            {"useAgent", false}});
            auto cloned = stream.wait_for_job(clone);
            EXPECT_EQ(cloned.back()["kind"], "cloned") << cloned.back().dump();
            EXPECT_EQ(read_file(dest / "big.bin"), std::string(5000, 'z'));
            if (submodules) continue;
            const std::string update = call(host, "start_update_submodules_job",
                                            {{"repoPath", dest.string()},
                                             {"paths", {"lib"}},
                                             {"sshKeyPath", nullptr},
                                             {"useAgent", false}});
            auto updated = stream.wait_for_job(update);
            EXPECT_EQ(updated.back()["kind"], "synced") << updated.back().dump();
            EXPECT_EQ(run_git(dest, {"submodule", "status"}).substr(0, 1), " ");
        }
        for (const fs::path& repo : {one, two, three}) {
            const Json at = {{"path", repo.string()}};
            Json snapshot = call(host, "open_repository", at);
            call(host, "repo_status", at);
            call(host, "repository_own_config", at);
            call(host, "working_changes", at);
            call(host, "cleanup_plan", at);
            call(host, "list_stashes", at);
            call(host, "list_kept", at);
            Json log = call(host, "commit_log",
                            {{"path", repo.string()}, {"skip", 0}, {"limit", 50}, {"filter", nullptr}});
            if (!snapshot.is_null() && snapshot["head"].is_string())
                call(host, "commit_detail", {{"path", repo.string()}, {"id", snapshot["head"]}});
        }
        call(host, "generated_git_config", {{"repoId", nullptr}});
        call(host, "get_library", Json::object());
    }
    EXPECT_EQ(host.stop(), "exit 0") << host.log();
    EXPECT_EQ(host.log().find("LeakSanitizer"), std::string::npos) << host.log();
}

}  // namespace
}  // namespace morvik::test
