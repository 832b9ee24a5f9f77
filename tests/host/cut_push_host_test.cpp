// A push whose connection the server cuts mid-upload, through the headless host: the job fails
// as a push failure, the remote is unchanged, and the host keeps serving.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>

#include "support/cutting_proxy.hpp"
#include "support/git_daemon.hpp"
#include "support/git_http_server.hpp"
#include "support/host_event_stream.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

using Json = nlohmann::ordered_json;

// Bytes that do not compress, so the pack is as big as the file.
std::string noise(std::size_t size) {
    // The fixed seed gives the same bytes on every run; the cast below keeps the low 8 bits of
    // each number.
    std::mt19937 random(43);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

TEST(CutPushThroughTheHost, FailsThePushAndTheHostKeepsServing) {
    TempDir served;
    run_git(served.path(), {"init", "-q", "--bare", "-b", "main", "project.git"});
    TempRepo work = TempRepo::with_commits(1);
    work.git({"push", "-q", (served / "project.git").string(), "main"});
    // Taken before the big commit exists, so a push that got through would change this value.
    const std::string before = run_git(served / "project.git", {"rev-parse", "main"});
    // 4 << 20 is 4 MiB, sixteen times the 256 KiB (256 << 10) given to each proxy, so the cut
    // comes while the pack is still being sent.
    work.write("big.bin", noise(4 << 20));
    work.commit_all("big");

    GitDaemon daemon{served.path()};
    GitHttpServer http{served.path()};
    CuttingProxy daemon_proxy{daemon.port(), 256 << 10};
    CuttingProxy http_proxy{http.port(), 256 << 10};
    // Holds the proxies by reference, because their cut counts are read after the pushes.
    const struct {
        std::string scheme, url;
        const CuttingProxy& proxy;
    } cases[] = {
        {"git", fmt::format("git://127.0.0.1:{}/project.git", daemon_proxy.port()), daemon_proxy},
        {"http", fmt::format("http://127.0.0.1:{}/project.git", http_proxy.port()), http_proxy},
    };

    TempDir dir;
    std::filesystem::create_directories(dir / "data");
    RunningHost host{dir / "data", dir / "host.log"};
    ASSERT_TRUE(host.is_serving()) << host.log();
    // Opened before the first push, so that a job's events cannot come before there is a reader.
    HostEventStream stream{host};
    // A placeholder: set-url in the loop needs a remote that already exists.
    work.git({"remote", "add", "origin", "nowhere"});
    // Both cases push the same commit, which works because a cut push leaves the remote's main
    // where it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        work.git({"remote", "set-url", "origin", c.url});
        auto reply = start_push_of_main(host, work.path_text());
        ASSERT_EQ(reply.status, "200") << reply.body;
        auto events = stream.wait_for_job(Json::parse(reply.body).get<std::string>());
        ASSERT_EQ(events.back()["kind"], "failed") << events.back().dump();
        EXPECT_TRUE(events.back()["error"].get<std::string>().starts_with("push failed: "))
            << events.back().dump();
        // Ties the failure to the cut rather than to, say, a wrong address; a push may use more
        // than one connection.
        EXPECT_GE(c.proxy.cuts(), 1);
        EXPECT_EQ(run_git(served / "project.git", {"rev-parse", "main"}), before);
        // A plain command after the failure shows that the host still answers.
        EXPECT_EQ(host.invoke("get_library", "{}").status, "200") << host.log();
    }
}

}  // namespace
}  // namespace morvik::test
