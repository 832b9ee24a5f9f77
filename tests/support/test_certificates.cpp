/*
 * Runs the openssl program three times in one folder: a self-signed authority, then a server key
 * with its request, then the authority's signature on that request. Each step reads files the
 * earlier ones left, so the order is fixed.
 */
#include "support/test_certificates.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace morvik::test {
namespace {

void openssl(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions options;
    options.cwd = cwd;
    ProgramRun run = run_program(argv, options);
    // Needs at least one argument, as the message names the first.
    if (run.exit_code != 0) throw std::runtime_error("openssl " + args.front() + " failed: " + run.err);
}

}  // namespace

void make_test_certificates(const std::filesystem::path& dir) {
    // With -nodes the key is stored without a passphrase, so openssl never stops to ask for one.
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Morvik test authority"},
            dir);
    openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"},
            dir);
    // Clients match an address against an IP entry and a name against a DNS entry, so both are
    // listed.
    write_file(dir / "server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
    openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
             "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
            dir);
}

}  // namespace morvik::test
