// Running another machine's call here and sealing its answer back.
#include "fleet/serve_remote_call.hpp"

#include <boost/asio/post.hpp>

#include "core/panic_hook.hpp"
#include "core/waiting_calls.hpp"
#include "wire/peer_message.hpp"

namespace morvik::fleet {
namespace {

Result<json::Value> answer_of(const RemoteCommandRunner& runner, const RemoteCall& call) {
    if (!call.cert_check) return fail(call.cert_check.error());
    if (!runner) return fail(call.command + " isn't available remotely");
    try {
        return runner(call.caller, call.command, call.args);
    } catch (...) {
        return fail(log_panic(std::current_exception()));
    }
}

}  // namespace

void serve_remote_call(FleetShared& shared, std::shared_ptr<OutgoingQueue> own, RemoteCall call) {
    const RemoteCommandRunner& runner = shared.run_remote_command;
    boost::asio::post(
        shared.runtime.blocking_pool(), [&runner, own = std::move(own), call = std::move(call)] {
            WatchedThread watched;  // a FIFO in the repository must not hold the thread for ever
            auto answer = answer_of(runner, call);
            wire::PeerResult result = answer ? wire::PeerResult{wire::FreeValue{*answer}}
                                             : wire::PeerResult{std::unexpected(answer.error())};
            // seal_peer_message takes SSH key paths out of the reply before it leaves.
            auto sealed =
                wire::seal_peer_message(call.secret, call.caller_key, wire::PeerReply{std::move(result)});
            if (!sealed) return;
            (void)own->send(wire::RelayFrame{call.id, "", call.caller, *sealed, std::nullopt});
        });
}

}  // namespace morvik::fleet
