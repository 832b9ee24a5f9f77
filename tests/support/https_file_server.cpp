/*
 * Runs openssl s_server over a folder of pages, with certificates made beforehand in the same
 * temporary folder. Start-up tries up to five free ports, since another program may take one
 * before the bind. Pages can be added or replaced while the server runs, because serving one only
 * writes a file.
 */
#include "support/https_file_server.hpp"

#include <stdexcept>

#include "support/test_certificates.hpp"

namespace morvik::test {
HttpsFileServer::HttpsFileServer() {
    make_test_certificates(dir_.path());
    std::filesystem::create_directories(dir_ / "pages");
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = free_loopback_port();
        // With -HTTP, s_server sends a requested file as it stands, so the file itself has to hold
        // the status line and headers.
        auto child = std::make_unique<ChildProcess>(
            std::vector<std::string>{
                "openssl", "s_server", "-quiet", "-accept", "127.0.0.1:" + std::to_string(port_), "-cert",
                (dir_ / "server.pem").string(), "-key", (dir_ / "server.key").string(), "-HTTP"},
            dir_ / "server.log", dir_ / "pages");
        if (wait_for_loopback_port(port_, *child)) {
            server_ = std::move(child);
            return;
        }
    }
    throw std::runtime_error("openssl s_server did not start: " + read_file(dir_ / "server.log"));
}

HttpsFileServer::~HttpsFileServer() = default;

std::string HttpsFileServer::url(const std::string& name) const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

void HttpsFileServer::serve(const std::string& name, const std::string& body) const {
    serve_answer(name, "200 OK", "Content-Type: text/plain\r\n", body);
}

void HttpsFileServer::serve_answer(const std::string& name, const std::string& status,
                                   const std::string& headers, const std::string& body) const {
    // The name becomes a file name directly inside the pages folder, so anything that could lead
    // elsewhere is refused.
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        throw std::invalid_argument("not a page name: " + name);
    // The headers are joined without a separator, so each line in them must end with \r\n; an
    // empty string works too. The length is computed here: the body "hello" gives "Content-Length:
    // 5".
    write_file(dir_ / "pages" / name, "HTTP/1.0 " + status + "\r\n" + headers + "Content-Length: " +
                                          std::to_string(body.size()) + "\r\n\r\n" + body);
}

}  // namespace morvik::test
