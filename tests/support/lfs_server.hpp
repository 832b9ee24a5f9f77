// A Git LFS server for tests (tests/support/lfs_server.py, Python's standard library) on
// 127.0.0.1, speaking the batch, object and locks wire format. Knobs, read afresh for every
// request, as one JSON object:
//   "errors": {oid: {"code": n, "message": "…"}} answers that object's batch entry with an error;
//   "short", "long", "wrong": [oid…] send that object one byte short, "extra" bytes long (1 when
//   not given) or with its first byte changed;
//   "cut": [oid…] announces that object's whole size, sends half and drops the connection;
//   "require_auth": "value" answers 401 unless the Authorization header holds it;
//   "status": n (and "status_body") answers every batch call with that status;
//   "action_header": {name: value} goes into every upload and download action;
//   "user": the lock owner the caller counts as; "page_size": n pages the lock listing;
//   "repeat_cursor": true answers every listing page with the same cursor;
//   "no_verify": true answers the verify call with 404, as a server without it does;
//   "busy": {"status": n, "retry_after": "text", "times": n, "where": "batch" or "download"}
//   answers the first `times` (1) such requests of the server's life with that status (429) and
//   the Retry-After header.
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {

class LfsServer {
public:
    // Starts the server and waits until it listens; throws with its log when it cannot.
    LfsServer();
    ~LfsServer();
    LfsServer(const LfsServer&) = delete;
    LfsServer& operator=(const LfsServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:{port}", the base of the LFS API (the batch call is "{url}/objects/batch").
    std::string url() const;
    void set_knobs(const nlohmann::json& knobs) const;
    // Puts the content in the server's store; answers its oid.
    std::string put_object(const std::string& content) const;
    bool has_object(const std::string& oid) const;
    // Each request: {"method", "path", "headers", and "body" for LFS JSON bodies}.
    std::vector<nlohmann::json> requests() const;
    void forget_requests() const;
    std::string log() const;

private:
    TempDir dir_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> server_;
};

}  // namespace morvik::test
