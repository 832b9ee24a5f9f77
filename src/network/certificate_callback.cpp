// Checking the host key a server offers against the known hosts, asking where the check says so.
#include "network/certificate_callback.hpp"

#include "core/panic_hook.hpp"
#include "network/callback_error.hpp"
#include "sshtrust/host_key_text.hpp"
#include "sshtrust/remote_ssh_host.hpp"

namespace morvik::network {
namespace {

Result<bool> check_certificate(CertificateState& state, git_cert* cert, const char* host) {
    auto offered = sshtrust::host_key_text(cert);
    if (!offered) return false;  // not an SSH host key
    if (!*offered) return fail(offered->error());
    // libgit2 names the host without its port: the operation's address gives it.
    auto checked =
        sshtrust::check_host_key(state.known_hosts, sshtrust::known_host_name(host ? host : "", state.port),
                                 **offered, state.confirmer, state.asker);
    if (!state.known_hosts.pending.empty()) state.slot = state.known_hosts.pending;
    if (!checked) return fail(checked.error());
    return true;
}

}  // namespace

int certificate_callback(CertificateState& state, git_cert* cert, const char* host) {
    Result<bool> checked = false;
    if (auto guarded = run_guarded([&] { checked = check_certificate(state, cert, host); }); !guarded)
        return callback_error(guarded.error());
    if (!checked) return callback_error(checked.error());
    return *checked ? 0 : GIT_PASSTHROUGH;
}

}  // namespace morvik::network
