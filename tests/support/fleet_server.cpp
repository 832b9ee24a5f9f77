/*
 * Runs the Python fleet server as a child process and steers it through files in one temporary
 * folder. Settings are written before the start, and the port, keys and join string come back in
 * the ready message. Later, faults are replaced as a whole file, commands go in as numbered files
 * that the caller waits on, and events are read back from a log of JSON lines.
 */
#include "support/fleet_server.hpp"

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "support/python_server.hpp"
#include "support/test_certificates.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;

// Written beside and renamed, so the server never reads half a file.
void write_whole(const fs::path& path, const std::string& text) {
    // concat changes the path it is called on, so each call works on a copy. It appends to the
    // full name: "faults.json" is written as "faults.json.part", then renamed over the old file.
    write_file(fs::path(path).concat(".part"), text);
    fs::rename(fs::path(path).concat(".part"), path);
}

}  // namespace

FleetServer::FleetServer(FleetServerOptions options) : tls_(options.tls), password_(options.password) {
    if (tls_) make_test_certificates(dir_.path());
    nlohmann::json config = {{"password", options.password},
                             {"codes", options.codes},
                             {"cert_lifetime", options.cert_lifetime},
                             {"tls", options.tls}};
    // The script gets no arguments of its own, so its settings travel in this file, which has to
    // be there before the start.
    write_file(dir_ / "config.json", config.dump());
    auto started = start_python_server("fleet_server.py", {}, dir_.path(), "the fleet server");
    server_ = std::move(started.process);
    const auto& ready = started.ready;
    port_ = ready.at("port").get<int>();
    server_box_ = ready.at("server_box").get<std::string>();
    server_sign_ = ready.at("server_sign").get<std::string>();
    fingerprint_ = ready.at("fingerprint").get<std::string>();
    join_string_ = ready.at("join_string").get<std::string>();
}

FleetServer::~FleetServer() = default;

std::string FleetServer::url() const {
    return fmt::format("{}://127.0.0.1:{}", tls_ ? "wss" : "ws", port_);
}

void FleetServer::set_faults(const std::string& faults_json) const {
    write_whole(dir_ / "faults.json", faults_json);
}

void FleetServer::revoke(const std::string& machine) const {
    control(nlohmann::json{{"do", "revoke"}, {"machine", machine}}.dump());
}

void FleetServer::send_message(const std::string& machine, const std::string& from_server_json) const {
    // Parsing first nests the message as a JSON object instead of a quoted string; malformed JSON
    // throws here, before a command file is written.
    control(nlohmann::json{
        {"do", "send"}, {"machine", machine}, {"message", nlohmann::json::parse(from_server_json)}}
                .dump());
}

void FleetServer::send_text(const std::string& machine, const std::string& text) const {
    control(nlohmann::json{{"do", "frame"}, {"machine", machine}, {"text", text}}.dump());
}

void FleetServer::close(const std::string& machine, int code, const std::string& reason) const {
    control(nlohmann::json{{"do", "close"}, {"machine", machine}, {"code", code}, {"reason", reason}}.dump());
}

void FleetServer::ping_held() const {
    control(R"({"do": "ping_held"})");
}

void FleetServer::release_held() const {
    control(R"({"do": "release_held"})");
}

void FleetServer::control(const std::string& command_json) const {
    fs::create_directories(dir_ / "control");
    // The counter gives each command its own file name, starting at 000001.json. The zero padding
    // keeps name order equal to sending order up to 999999.
    const fs::path file = dir_ / "control" / fmt::format("{:06}.json", ++commands_sent_);
    write_whole(file, command_json);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The command file disappearing is the sign that the command was carried out. The wait ends
    // early with an exception when the server process has ended, or after about ten seconds, and
    // the server's log goes into the message.
    while (fs::exists(file)) {
        if (server_->has_ended() || std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the fleet server did not carry out " + command_json + ": " + log());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<std::string> FleetServer::events() const {
    std::vector<std::string> lines;
    // If the file does not exist yet, the stream fails to open and the result is an empty list.
    std::ifstream in(dir_ / "events.jsonl");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string FleetServer::log() const {
    return server_ ? server_->log() : std::string();
}

}  // namespace morvik::test
