// A certificate authority of the test's own and a server certificate it signed for 127.0.0.1 and
// localhost, for loopback TLS servers.
#pragma once

#include <filesystem>

namespace morvik::test {

// Writes ca.pem (the authority a client trusts), server.pem and server.key into dir; throws when
// openssl fails.
void make_test_certificates(const std::filesystem::path& dir);

}  // namespace morvik::test
