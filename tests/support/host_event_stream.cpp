/*
 * Lets curl write the host's event stream to a file and parses that file anew on each call, so no
 * reading position is kept between calls. The constructor returns once the stream's greeting is in
 * the file. wait_until polls the parsed list, and wait_for_job builds on it with a condition on
 * one job's events.
 */
#include "support/host_event_stream.hpp"

#include <fmt/format.h>

#include <stdexcept>
#include <thread>

namespace morvik::test {

HostEventStream::HostEventStream(const RunningHost& host) {
    // -N turns off curl's output buffering; with it on, events could sit in curl while a test
    // waits for them.
    curl_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{
            "curl", "-s", "-N",
            fmt::format("http://127.0.0.1:{}/events?token={}", host.port(), host.token())},
        dir_ / "events.txt");
    // 2000 rounds of 10 ms allow at least 20 seconds for the greeting.
    for (int i = 0; i < 2000; ++i) {
        if (curl_->log().starts_with(": connected\n\n")) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("the event stream did not open: " + curl_->log());
}

std::vector<HostEvent> HostEventStream::events() const {
    std::vector<HostEvent> events;
    const std::string text = curl_->log();
    std::size_t at = 0;
    for (;;) {
        // A blank line ends a frame. Text after the last one is a frame still arriving, left for a
        // later call.
        std::size_t end = text.find("\n\n", at);
        if (end == std::string::npos) return events;
        std::string frame = text.substr(at, end - at);
        at = end + 2;
        // Drops the optional id line with its newline, so that the frame starts at its event line.
        if (frame.starts_with("id: ")) frame.erase(0, frame.find('\n') + 1);
        if (!frame.starts_with("event: ")) continue;  // a comment
        std::size_t data = frame.find("\ndata: ");
        // Both "event: " and "\ndata: " are 7 characters long. In "event: job-event\ndata: {}" the
        // data mark is at 16, so the name is the 9 characters from 7 and the JSON starts at 23.
        events.push_back({frame.substr(7, data - 7), nlohmann::ordered_json::parse(frame.substr(data + 7))});
    }
}

std::vector<HostEvent> HostEventStream::wait_until(
    const std::function<bool(const std::vector<HostEvent>&)>& done) const {
    for (int i = 0; i < 6000; ++i) {
        // The condition sees everything since the subscription, so events that came before this
        // call count too.
        auto received = events();
        if (done(received)) return received;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("the events did not arrive: " + curl_->log());
}

std::vector<nlohmann::ordered_json> HostEventStream::wait_for_job(const std::string& job_id) const {
    auto of_job = [&](const std::vector<HostEvent>& received) {
        std::vector<nlohmann::ordered_json> found;
        for (const auto& event : received)
            if (event.name == "job-event" && event.payload["job_id"] == job_id)
                found.push_back(event.payload["event"]);
        return found;
    };
    auto is_final = [](const nlohmann::ordered_json& event) {
        return event["kind"] != "progress" && event["kind"] != "question";
    };
    // The wait returns the events of all jobs, so they are filtered once more for the result.
    return of_job(wait_until([&](const std::vector<HostEvent>& received) {
        auto found = of_job(received);
        // Only the job's latest event is tested; the check for an empty list must come first, as
        // back() needs an element.
        return !found.empty() && is_final(found.back());
    }));
}

}  // namespace morvik::test
