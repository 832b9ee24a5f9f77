// The headless host's event stream as a subscriber reads it: curl holds the stream open and the
// frames it received are read back as events.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/running_host.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {

struct HostEvent {
    std::string name;
    nlohmann::ordered_json payload;
};

class HostEventStream {
public:
    // Subscribes and waits until the host has taken the subscription; throws when it does not.
    explicit HostEventStream(const RunningHost& host);

    // Every complete event received so far, in order.
    std::vector<HostEvent> events() const;
    // Waits up to 60 seconds until the events received satisfy the test; throws when they don't.
    std::vector<HostEvent> wait_until(const std::function<bool(const std::vector<HostEvent>&)>& done) const;
    // The "event" members of the job's "job-event"s, waiting until its final event (neither
    // "progress" nor "question") has arrived; that one is last.
    std::vector<nlohmann::ordered_json> wait_for_job(const std::string& job_id) const;

private:
    TempDir dir_;
    std::unique_ptr<ChildProcess> curl_;
};

}  // namespace morvik::test
