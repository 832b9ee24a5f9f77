// The leak check of the command paths: the host linked with LeakSanitizer is driven through the
// library edits, the repository reads (also of branches with upstreams), a fetch, clones of a
// repository with a Git LFS file and a submodule, a submodule update and the SSH-host list that
// once leaked inside libgit2, and, apart, through the reading and branch commands of a repository
// with submodules, remotes and upstreams, which libgit2 1.5.1 reaches through its configuration
// searches by regular expression (they leak their match data when nothing matches); each run
// must end with exit code 0 (LeakSanitizer ends a leaking process with 23 and its report).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "source_dir.hpp"
#include "support/host_event_stream.hpp"
#include "support/lfs_server.hpp"
#include "support/run_program.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Drives a host linked with LeakSanitizer through many commands and takes the verdict when the
// process ends. The functions below build repositories on disk with git, and call sends one
// command and expects status 200. Both tests repeat their commands in rounds against one running
// host, so each round has to leave behind a state in which the next one can succeed. LeakSanitizer
// does its check at process exit, which is why the exit code and the log are examined after
// stop().
constexpr const char* leak_checked_host = "morvik-test-host-lsan";

// A repository with commits and SSH remotes, one of them rewritten by the repository's own
// configuration.
fs::path repository_with_ssh_remotes(const fs::path& folder) {
    // Git runs in the parent because the folder itself is created by this init.
    run_git(folder.parent_path(), {"init", "-q", "-b", "main", folder.string()});
    run_git(folder, {"commit", "-q", "--allow-empty", "-m", "first"});
    run_git(folder, {"commit", "-q", "--allow-empty", "-m", "second"});
    run_git(folder, {"remote", "add", "origin", "git@code.example:team/app.git"});
    run_git(folder, {"remote", "add", "mirror", "https://mirror.example/app.git"});
    // Git replaces the matching start of a remote's address, so mirror, added with https, is read
    // as an SSH remote on the same host.
    run_git(folder, {"config", "url.ssh://git@mirror.example/.insteadOf", "https://mirror.example/"});
    return folder;
}

// A clone of a local repository whose branches track the remote's: the fetch and the upstream
// reads of the clean-up plan go through libgit2's remote code.
fs::path clone_with_upstreams(const fs::path& folder) {
    // The source lies beside the clone: for a folder named three it is three-upstream.
    const fs::path upstream = folder.parent_path() / (folder.filename().string() + "-upstream");
    repository_with_ssh_remotes(upstream);
    // The branch has to exist before the clone, or there would be no origin/feature to track.
    run_git(upstream, {"branch", "feature"});
    run_git(folder.parent_path(), {"clone", "-q", upstream.string(), folder.string()});
    run_git(folder, {"branch", "-q", "--track", "feature", "origin/feature"});
    // Made after the clone, so origin/main is one commit behind. The first fetch finds that commit
    // and later ones find nothing new.
    run_git(upstream, {"commit", "-q", "--allow-empty", "-m", "third"});
    return folder;
}

// A repository with a submodule by path and a file in Git LFS on the test server.
fs::path repository_with_submodule_and_lfs(const fs::path& folder, const LfsServer& server) {
    const fs::path library = folder.parent_path() / (folder.filename().string() + "-library");
    run_git(folder.parent_path(), {"init", "-q", "-b", "main", library.string()});
    // A submodule entry records a commit, so the library needs one before it can be added.
    run_git(library, {"commit", "-q", "--allow-empty", "-m", "library"});
    run_git(folder.parent_path(), {"init", "-q", "-b", "main", folder.string()});
    // The filters go into this repository's own configuration. They must be there before big.bin
    // is added, or git would store the content itself instead of an LFS pointer.
    run_git(folder, {"lfs", "install", "--local"});
    write_file(folder / ".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text\n");
    // This file is committed, so each clone learns from it where the LFS server is.
    write_file(folder / ".lfsconfig", "[lfs]\n\turl = " + server.url() + "\n");
    const std::string content(5000, 'z');
    write_file(folder / "big.bin", content);
    // The object is put on the server directly, so no push is needed before a clone can get it.
    server.put_object(content);
    // Git by default refuses to clone a submodule from a local path, so the permission is given
    // for this one command.
    run_git(folder, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", library.string(), "lib"});
    run_git(folder, {"add", "-A"});
    run_git(folder, {"commit", "-q", "-m", "first"});
    return folder;
}

// A clone with two remotes, branches tracking them, and three submodules: one in step, one whose
// checkout moved and has a changed file, one with a submodule of its own; a changed file, an
// untracked one and a filter driver beside them.
fs::path clone_with_submodules(const fs::path& folder) {
    const fs::path parent = folder.parent_path();
    const std::string name = folder.filename().string();
    const fs::path upstream = parent / (name + "-upstream");
    const fs::path inner = parent / (name + "-inner");
    const fs::path middle = parent / (name + "-middle");
    const fs::path plain = parent / (name + "-plain");
    // Both get two commits, so that HEAD~1 exists in a checkout of plain. The second commit is
    // empty, so file.txt is the same in both and going back one commit changes no file.
    for (const fs::path& repo : {inner, plain}) {
        run_git(parent, {"init", "-q", "-b", "main", repo.string()});
        write_file(repo / "file.txt", "one\n");
        run_git(repo, {"add", "-A"});
        run_git(repo, {"commit", "-q", "-m", "first"});
        run_git(repo, {"commit", "-q", "--allow-empty", "-m", "second"});
    }
    run_git(parent, {"init", "-q", "-b", "main", middle.string()});
    // Adding a submodule also stages its entry and .gitmodules, so the commit can follow without a
    // git add.
    run_git(middle, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", inner.string(), "inner"});
    run_git(middle, {"commit", "-q", "-m", "with inner"});
    run_git(parent, {"init", "-q", "-b", "main", upstream.string()});
    write_file(upstream / "readme.txt", "readme\n");
    run_git(upstream, {"add", "-A"});
    run_git(upstream, {"commit", "-q", "-m", "first"});
    // plain is added at two paths, so one checkout can stay in step while the other is moved.
    // std::pair's deduction turns the literals into const char*, which gives the three pairs one
    // type although the texts differ in length.
    for (const auto& [source, path] :
         {std::pair{plain, "libs/plain"}, std::pair{plain, "libs/moved"}, std::pair{middle, "middle"}})
        run_git(upstream,
                {"-c", "protocol.file.allow=always", "submodule", "add", "-q", source.string(), path});
    run_git(upstream, {"commit", "-q", "-m", "submodules"});
    // feature and topic must exist before the clone and the fetch from mirror, which create the
    // remote branches tracked below.
    run_git(upstream, {"branch", "feature"});
    run_git(upstream, {"branch", "topic"});
    // The clone also fetches the submodule inside middle, so all four checkouts are present from
    // the start.
    run_git(parent, {"-c", "protocol.file.allow=always", "clone", "-q", "--recurse-submodules",
                     upstream.string(), folder.string()});
    // mirror is the same upstream under a second name. The fetch that follows is what creates
    // mirror/topic and mirror/feature.
    run_git(folder, {"remote", "add", "mirror", upstream.string()});
    run_git(folder, {"fetch", "-q", "mirror"});
    run_git(folder, {"branch", "-q", "--track", "feature", "origin/feature"});
    run_git(folder, {"branch", "-q", "--track", "topic", "mirror/topic"});
    // The checkout goes from the second commit to the first while the outer repository still
    // records the second, which puts this submodule out of step.
    run_git(folder / "libs/moved", {"checkout", "-q", "HEAD~1"});
    write_file(folder / "libs/moved/file.txt", "changed\n");
    // With the .gitattributes below, which is not tracked either, the folder has four unstaged
    // entries: readme.txt, new.txt, .gitattributes and libs/moved.
    write_file(folder / "readme.txt", "changed\n");
    write_file(folder / "new.txt", "new\n");
    // A filter driver: each file's check reads its configuration and the includes and remotes
    // its conditions may name.
    write_file(folder / ".gitattributes", "*.txt filter=tidy\n");
    // cat passes the content through unchanged, so the filter is run without causing changes of
    // its own.
    run_git(folder, {"config", "filter.tidy.clean", "cat"});
    return folder;
}

// A refused command is recorded as a failure and gives a null value, so a caller that reads fields
// from the answer must allow for null.
Json call(const RunningHost& host, const std::string& command, const Json& record) {
    HostReply reply = host.invoke(command, record.dump());
    EXPECT_EQ(reply.status, "200") << command << ": " << reply.body;
    return reply.status == "200" ? Json::parse(reply.body) : Json();
}

TEST(LeakCheck, TheCommandPathsLeakNothing) {
    // This comes before any setup, so a build without the extra host skips at once.
    if (!fs::exists(binary_dir() / leak_checked_host))
        GTEST_SKIP() << "a sanitized build checks leaks itself";
    TempDir dir;
    const fs::path one = repository_with_ssh_remotes(dir / "one");
    const fs::path two = repository_with_ssh_remotes(dir / "two");
    const fs::path three = clone_with_upstreams(dir / "three");
    LfsServer lfs;
    const fs::path four = repository_with_submodule_and_lfs(dir / "four", lfs);
    // Suppressions are matched against the frames of the allocation's stack. The options below
    // therefore keep up to 40 frames and use the slow unwinder, which does not depend on frame
    // pointers.
    const std::string suppressions = std::string(MORVIK_SOURCE_DIR) + "/tests/host/leak_suppressions.txt";
    ::setenv("LSAN_OPTIONS",
             ("suppressions=" + suppressions + ":malloc_context_size=40:fast_unwind_on_malloc=0").c_str(), 1);
    // The host is started between setenv and unsetenv: it inherits the options, while programs the
    // test starts later do not.
    RunningHost host{dir / "data", dir / "host.log", {}, leak_checked_host};
    ::unsetenv("LSAN_OPTIONS");
    ASSERT_TRUE(host.is_serving()) << host.log();
    HostEventStream stream{host};

    Json library = call(host, "create_profile", {{"name", "Work"}, {"color", "#a6e3a1"}});
    // The data folder is new, so the profile just created is the first and only one.
    const std::string profile = library["profiles"][0]["id"];
    // This is done once, outside the rounds, because the host refuses a repository that is already
    // in the profile. The fourth repository is left out, as it only serves as the source of the
    // clones.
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
        // three is used because its origin is a local folder, while the remotes of one and two
        // name hosts that cannot be reached over the network here.
        const std::string fetch =
            call(host, "start_fetch_job",
                 {{"repoPath", three.string()}, {"sshKeyPath", nullptr}, {"useAgent", false}});
        auto fetched = stream.wait_for_job(fetch);
        EXPECT_EQ(fetched.back()["kind"], "done") << fetched.back().dump();
        // Cloned with its submodule, then without it and the submodule set up by an update.
        for (bool submodules : {true, false}) {
            // The round is part of the name, giving 0-with and 0-without, then 1-with and so on,
            // so each clone gets a folder that does not exist yet.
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
            // Without the LFS download the file would hold a short pointer text, so equal content
            // shows that the object came from the server.
            EXPECT_EQ(read_file(dest / "big.bin"), std::string(5000, 'z'));
            // This clone already has its submodule. Only the one made without it goes on to the
            // update job.
            if (submodules) continue;
            const std::string update = call(host, "start_update_submodules_job",
                                            {{"repoPath", dest.string()},
                                             {"paths", {"lib"}},
                                             {"sshKeyPath", nullptr},
                                             {"useAgent", false}});
            auto updated = stream.wait_for_job(update);
            EXPECT_EQ(updated.back()["kind"], "synced") << updated.back().dump();
            // Git starts the line with a space when the checkout is at the recorded commit, with a
            // minus when the submodule is not set up and with a plus when it is at another commit.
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
            // The detail needs a commit id, so it is skipped when the snapshot failed or its head
            // is not a string.
            if (!snapshot.is_null() && snapshot["head"].is_string())
                call(host, "commit_detail", {{"path", repo.string()}, {"id", snapshot["head"]}});
        }
        call(host, "generated_git_config", {{"repoId", nullptr}});
        call(host, "get_library", Json::object());
    }
    // stop() has to come before the log is searched, since a leak report is written while the
    // process exits. The log is added to the failure message because it holds that report.
    EXPECT_EQ(host.stop(), "exit 0") << host.log();
    EXPECT_EQ(host.log().find("LeakSanitizer"), std::string::npos) << host.log();
}

TEST(LeakCheck, TheReadingAndBranchCommandsOfARepositoryWithSubmodulesLeakNothing) {
    if (!fs::exists(binary_dir() / leak_checked_host))
        GTEST_SKIP() << "a sanitized build checks leaks itself";
    TempDir dir;
    const fs::path repo = clone_with_submodules(dir / "app");
    // The upstream has two commits, so this is the one made before the submodules. Git prints the
    // 40 digits and a newline, and substr drops the newline.
    const std::string first = run_git(repo, {"rev-parse", "HEAD~1"}).substr(0, 40);
    const std::string suppressions = std::string(MORVIK_SOURCE_DIR) + "/tests/host/leak_suppressions.txt";
    ::setenv("LSAN_OPTIONS",
             ("suppressions=" + suppressions + ":malloc_context_size=40:fast_unwind_on_malloc=0").c_str(), 1);
    RunningHost host{dir / "data", dir / "host.log", {}, leak_checked_host};
    ::unsetenv("LSAN_OPTIONS");
    ASSERT_TRUE(host.is_serving()) << host.log();

    const std::string path = repo.string();
    const Json at = {{"path", path}};
    // Each round deletes the branches it made, so create_branch can use the same names in the next
    // one.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        Json status = call(host, "repo_status", at);
        // Only libs/moved counts: libs/plain, middle and the submodule inside middle are at their
        // recorded commits.
        EXPECT_EQ(status["submodules_out"], 1) << status.dump();
        Json changes = call(host, "working_changes", at);
        // These are readme.txt, new.txt, .gitattributes and libs/moved. The changed file inside
        // libs/moved is not listed separately.
        EXPECT_EQ(changes["unstaged"].size(), 4u) << changes.dump();
        // A preview must not move anything: the later rounds start from the same HEAD and expect
        // the same counts.
        Json preview = call(host, "reset_preview", {{"path", path}, {"id", first}});
        EXPECT_EQ(preview["changed_files"], 4) << preview.dump();
        Json rows = call(host, "list_submodules", at);
        // Three rows are for the submodules of the repository and the fourth is for the one inside
        // middle.
        EXPECT_EQ(rows.size(), 4u) << rows.dump();
        call(host, "working_file_diff", {{"path", path}, {"filePath", "libs/moved"}, {"staged", false}});
        call(host, "open_repository", at);
        call(host, "cleanup_plan", at);
        call(host, "create_branch", {{"path", path}, {"name", "work"}, {"at", "HEAD"}});
        // The upstream is set, removed and set again to a branch of the other remote, so the
        // branch still has an upstream when it is deleted.
        call(host, "track_branch", {{"path", path}, {"branch", "work"}, {"upstream", "mirror/feature"}});
        call(host, "rename_branch", {{"path", path}, {"branch", "work"}, {"name", "renamed"}});
        call(host, "untrack_branch", {{"path", path}, {"branch", "renamed"}});
        call(host, "track_branch", {{"path", path}, {"branch", "renamed"}, {"upstream", "origin/topic"}});
        call(host, "delete_branch", {{"path", path}, {"branch", "renamed"}});
        for (const char* name : {"old-a", "old-b"})
            call(host, "create_branch", {{"path", path}, {"name", name}, {"at", "HEAD"}});
        call(host, "delete_branches", {{"path", path}, {"names", {"old-a", "old-b"}}});
    }
    // After four rounds only the branches from the setup are left, each with its first upstream.
    // main got its upstream from the clone itself.
    EXPECT_EQ(run_git(repo, {"branch", "--format=%(refname:short) %(upstream:short)"}),
              "feature origin/feature\nmain origin/main\ntopic mirror/topic\n");
    EXPECT_EQ(host.stop(), "exit 0") << host.log();
    EXPECT_EQ(host.log().find("LeakSanitizer"), std::string::npos) << host.log();
}

}  // namespace
}  // namespace morvik::test
