/*
 * Runs the Python LFS server as a child process and shares a temporary folder with it. Tests
 * change its behaviour through a knobs file, look into or fill its object store directly on disk,
 * and read the requests it logged as JSON lines.
 */
#include "support/lfs_server.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <fstream>

#include "support/python_server.hpp"

namespace morvik::test {
namespace {

namespace fs = std::filesystem;

std::string sha256_hex(const std::string& content) {
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(content.data(), content.size(), sum, &length, EVP_sha256(), nullptr);
    std::string hex;
    // Two digits for each byte, so 10 becomes "0a"; the 32 bytes of a SHA-256 sum give 64
    // characters.
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", sum[i]);
    return hex;
}

}  // namespace

LfsServer::LfsServer() {
    auto started = start_python_server("lfs_server.py", {}, dir_.path(), "the LFS server");
    server_ = std::move(started.process);
    port_ = started.ready.at("port").get<int>();
}

LfsServer::~LfsServer() = default;

std::string LfsServer::url() const {
    return fmt::format("http://127.0.0.1:{}", port_);
}

void LfsServer::set_knobs(const nlohmann::json& knobs) const {
    // Written under another name and then renamed, so that a request arriving meanwhile finds
    // either the old knobs or the new ones, complete.
    write_file(dir_ / "knobs.json.part", knobs.dump());
    fs::rename(dir_ / "knobs.json.part", dir_ / "knobs.json");
}

std::string LfsServer::put_object(const std::string& content) const {
    std::string oid = sha256_hex(content);
    fs::create_directories(dir_ / "objects");
    // The file is named by the hash of its content, so storing the same content twice ends in one
    // object.
    write_file(dir_ / "objects" / oid, content);
    return oid;
}

bool LfsServer::has_object(const std::string& oid) const {
    return fs::exists(dir_ / "objects" / oid);
}

std::vector<nlohmann::json> LfsServer::requests() const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(dir_ / "requests.jsonl");
    // Each line must be a JSON document of its own; parse throws on one that is not. Without the
    // file the list is empty.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

void LfsServer::forget_requests() const {
    // With an error code given, remove does not throw, so a failed removal goes unreported.
    std::error_code ignored;
    fs::remove(dir_ / "requests.jsonl", ignored);
}

std::string LfsServer::log() const {
    return server_ ? server_->log() : std::string();
}

}  // namespace morvik::test
