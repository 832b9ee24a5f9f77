// A receive hook of a local remote that floods its output, through the headless host: the push
// lands, the window's event stream sees the job end, and the host's memory stays small.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/host_event_stream.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"
#include "support/temp_repo.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The most memory the process has held, in bytes (its VmHWM).
std::size_t peak_memory(pid_t pid) {
    std::ifstream status{"/proc/" + std::to_string(pid) + "/status"};
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

TEST(HookOutputThroughTheHost, AFloodingHookLetsTheJobEndAndKeepsMemorySmall) {
    const struct {
        std::string name, script;
    } cases[] = {
        {"many lines", "#!/bin/sh\nseq 1 500000\n"},
        {"one long line", "#!/bin/sh\nhead -c 50000000 /dev/zero | tr '\\0' x\necho\necho after\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto [bare, pushing] = hooked_remote(dir.path(), c.script);
        fs::create_directories(dir / "data");
        RunningHost host{dir / "data", dir / "host.log"};
        ASSERT_TRUE(host.is_serving()) << host.log();
        HostEventStream stream{host};

        auto started = start_push_of_main(host, pushing.path_text());
        ASSERT_EQ(started.status, "200") << started.body;
        const auto events = stream.wait_for_job(Json::parse(started.body).get<std::string>());
        EXPECT_EQ(events.back()["kind"], "synced") << events.back().dump();
        EXPECT_EQ(run_git(bare, {"rev-parse", "main"}), pushing.git({"rev-parse", "main"}));
        EXPECT_LT(events.size(), 1100u);
        for (const Json& event : events) {
            if (event["kind"] == "progress") {
                EXPECT_LE(event["message"].get<std::string>().size(), 4200u);
            }
        }
        EXPECT_LT(peak_memory(host.pid()), 150u * 1024 * 1024);
        EXPECT_EQ(host.stop(), "exit 0") << host.log();
    }
}

}  // namespace
}  // namespace morvik::test
