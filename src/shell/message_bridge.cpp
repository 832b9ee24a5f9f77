// A reply travels as one JSON text ({"ok":true,"value":…} or {"ok":false,"error":"…"}) that the
// bridge script parses, so the page receives data and never script.
#include "shell/message_bridge.hpp"

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "commands/dispatch/reply.hpp"
#include "shell/asset_origin.hpp"
#include "shell/bridge_message.hpp"
#include "shell/bridge_script.hpp"
#include "shell/main_window.hpp"
#include "shell/shell_commands.hpp"

namespace morvik::shell {

namespace {

// The page's side of one call; touched on the main thread only.
struct PendingReply {
    // Both pointers carry a reference taken in on_message. Copying the struct takes no further
    // one, so among all copies just one may be passed to answer, which releases them.
    WebKitScriptMessageReply* reply;
    JSCContext* context;
};

void answer(PendingReply pending, const commands::Reply& reply) {
    const bool ok = reply.status == commands::ReplyStatus::Success;
    // The reply's JSON goes in as it stands, for an error too, where it has to be a quoted JSON
    // string. A success with the JSON 3 becomes {"ok":true,"value":3}; the doubled braces are
    // fmt's escape for single ones.
    const std::string envelope = ok ? fmt::format("{{\"ok\":true,\"value\":{}}}", reply.json)
                                    : fmt::format("{{\"ok\":false,\"error\":{}}}", reply.json);
    JSCValue* value = jsc_value_new_string(pending.context, envelope.c_str());
    // The value is handed over before the references are dropped, and the context goes last
    // because the value was made in it.
    webkit_script_message_reply_return_value(pending.reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(pending.reply);
    g_object_unref(pending.context);
}

// Hands the reply to the main thread through the shell's FIFO, behind the events emitted
// before it, from whichever thread the command ended on.
class BridgeResponder final : public commands::Responder {
public:
    BridgeResponder(MainThreadQueue& queue, PendingReply pending) : queue_(queue), pending_(pending) {}
    ~BridgeResponder() override {
        // A command that drops its responder without replying still gets the page a failure;
        // otherwise the page's call would stay pending and the two references would be kept.
        if (!answered_) reply(commands::failure_reply("the command ended without a reply"));
    }
    void reply(commands::Reply reply) override {
        answered_ = true;
        // The lambda captures copies rather than this, since the responder may be destroyed before
        // the main loop runs the work. Each call posts an answer that uses up the references, so a
        // command may reply once only.
        queue_.post([pending = pending_, reply = std::move(reply)] { answer(pending, reply); });
    }

private:
    MainThreadQueue& queue_;
    PendingReply pending_;
    bool answered_ = false;
};

void dispatch(MainWindow& window, BridgeMessage message, PendingReply pending) {
    auto& services = window.services();
    const char* address = webkit_web_view_get_uri(window.web_view());
    // The view has no address before its first load; a null one counts as outside the application.
    const bool own_origin = address && is_app_origin(address);
    // This check stands ahead of both routes below, so a call from another origin reaches neither
    // the shell's commands nor the command handler.
    if (!own_origin) {
        answer(pending,
               commands::failure_reply(fmt::format("{} not allowed outside the app", message.command)));
        return;
    }
    if (is_shell_command(message.command)) {
        // A body that holds something other than a JSON value is served as an empty object, so the
        // shell's commands read their arguments from JSON in either case.
        const auto* args = std::get_if<json::Value>(&message.body);
        // Failure to find the data folder does not fail the call: the target then carries nullopt,
        // and the command has to cope with that.
        auto folder = services.app.data_folder();
        ShellCommandTarget target{services.subscriptions,
                                  window.view_id(),
                                  services.clipboard,
                                  services.opener,
                                  services.context.capabilities,
                                  folder ? std::optional(*folder) : std::nullopt};
        // The answer is given directly, not through the queue, as this already runs on the main
        // thread and the result is at hand.
        answer(pending, serve_shell_command(message.command, args ? *args : json::Value::object(),
                                            window.label(), own_origin, target));
        return;
    }
    // From here the responder owns the duty to answer; pending must not be answered in this
    // function as well.
    services.handler(commands::CommandCall{std::move(message.command), std::move(message.body), &services.app,
                                           &window,
                                           std::make_unique<BridgeResponder>(services.queue, pending)});
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer window_pointer) {
    auto& window = *static_cast<MainWindow*>(window_pointer);
    // WebKit lends the reply and the context for the length of the signal only, while a command
    // may finish much later, so a reference to each is taken before any path can answer.
    PendingReply pending{webkit_script_message_reply_ref(reply),
                         static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(value)))};
    // The type is tested first because jsc_value_to_string would convert a number or an object to
    // text instead of failing.
    if (!jsc_value_is_string(value)) {
        answer(pending, commands::failure_reply("invalid bridge message: not a text"));
        // TRUE tells WebKit that the message is handled, here and below, even when the reply comes
        // after this function has returned.
        return TRUE;
    }
    char* text = jsc_value_to_string(value);
    auto message = parse_bridge_message(text);
    g_free(text);
    if (!message) {
        answer(pending, commands::failure_reply(message.error()));
        return TRUE;
    }
    dispatch(window, std::move(*message), pending);
    return TRUE;
}

}  // namespace

void attach_message_bridge(WebKitUserContentManager* content, MainWindow& window) {
    const std::string script{bridge_script()};
    // The two null lists set no limit on addresses, so the script also runs in foreign pages; the
    // origin test in dispatch is what turns their calls down.
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);

    const std::string name{bridge_handler_name};
    // The signal is connected before the handler is registered, so that no message can arrive with
    // nobody listening. The detail after "::" limits it to this handler's name.
    g_signal_connect(content, ("script-message-with-reply-received::" + name).c_str(), G_CALLBACK(on_message),
                     &window);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, name.c_str(), nullptr);
}

}  // namespace morvik::shell
