// A loopback HTTPS server for tests (openssl s_server) with a certificate authority of its own:
// each page is a file holding the whole HTTP answer, so a test can serve any status, header
// (a redirect, say) or body.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {

class HttpsFileServer {
public:
    // Makes the authority and a certificate for 127.0.0.1 and localhost, starts the server and
    // waits until it accepts connections; throws when it cannot.
    HttpsFileServer();
    ~HttpsFileServer();
    HttpsFileServer(const HttpsFileServer&) = delete;
    HttpsFileServer& operator=(const HttpsFileServer&) = delete;

    int port() const { return port_; }
    // "https://127.0.0.1:{port}/{name}".
    std::string url(const std::string& name) const;
    // The PEM file of the authority that signed the server's certificate.
    std::filesystem::path authority() const { return dir_ / "ca.pem"; }

    // Serves body under /name with status 200 (a name without '/' or "..").
    void serve(const std::string& name, const std::string& body) const;
    // Serves a whole answer: status line ("302 Found"), header lines, body.
    void serve_answer(const std::string& name, const std::string& status, const std::string& headers,
                      const std::string& body) const;

private:
    TempDir dir_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> server_;
};

}  // namespace morvik::test
