// A TCP proxy on 127.0.0.1 (tests/support/cutting_proxy.py) that relays to a server and resets a
// connection once the client has sent more than a number of bytes on it: a server that drops a
// push mid-upload.
#pragma once

#include <memory>
#include <string>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {

class CuttingProxy {
public:
    // Throws when the proxy does not start.
    CuttingProxy(int target_port, long cut_after_bytes);
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    int port() const { return port_; }
    // How many connections it has cut so far.
    int cuts() const;

private:
    TempDir dir_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> proxy_;
};

}  // namespace morvik::test
