// Each shell command decodes its arguments like a program command, so that the page sees one
// set of argument error texts.
#include "shell/shell_commands.hpp"

#include <fmt/format.h>

#include "commands/dispatch/arguments.hpp"
#include "commands/dispatch/reply.hpp"
#include "shell/start_theme.hpp"

namespace morvik::shell {

namespace {

using commands::failure_reply;
using commands::success_reply;

// The arguments in the form the program's argument decoders read.
commands::CommandCall call_of(std::string_view name, const json::Value& args) {
    return commands::CommandCall{std::string(name), args, nullptr, nullptr, nullptr};
}

// A failed status passes its text on as the page's error; success carries no value and answers
// JSON null.
commands::Reply status_reply(const Status& status) {
    if (!status) return failure_reply(status.error());
    return success_reply(json::Value::null());
}

// Both arguments are decoded before the name is checked, so a missing handler is reported ahead of
// a malformed name. The id in the reply is the one the page later sends back as eventId.
commands::Reply listen(const commands::CommandCall& call, ShellCommandTarget& target) {
    auto event = commands::arg::text("event").get(call);
    if (!event) return failure_reply(event.error());
    auto handler = commands::arg::u64("handler").get(call);
    if (!handler) return failure_reply(handler.error());
    // A refused name, such as `my event` with its space, returns before any subscription is made,
    // so there is nothing to undo.
    if (!is_valid_event_name(*event))
        return failure_reply(
            fmt::format("invalid event name `{}`: use letters, digits, `-`, `/`, `:` and `_`", *event));
    // Every target (any window, any web view) reaches this one window's page.
    const auto id = target.subscriptions.listen(target.view, std::move(*event), *handler);
    return success_reply(json::Value::from_unsigned(id));
}

commands::Reply unlisten(const commands::CommandCall& call, ShellCommandTarget& target) {
    auto event = commands::arg::text("event").get(call);
    if (!event) return failure_reply(event.error());
    auto id = commands::arg::u64("eventId").get(call);
    if (!id) return failure_reply(id.error());
    // The calling page's own view goes along with the event and id. Nothing comes back from this
    // call into the reply, which is null either way.
    target.subscriptions.unlisten(target.view, *event, *id);
    return success_reply(json::Value::null());
}

commands::Reply write_text(const commands::CommandCall& call, ShellCommandTarget& target) {
    auto text = commands::arg::text("text").get(call);
    if (!text) return failure_reply(text.error());
    // The optional label names the copied item for clipboard managers; this shell has no use for it.
    auto label = commands::arg::opt_text("label").get(call);
    // The label is decoded although its value is unused, so one of the wrong type fails the call
    // before the clipboard is touched.
    if (!label) return failure_reply(label.error());
    return status_reply(target.clipboard.write_text(*text));
}

commands::Reply open_path(const commands::CommandCall& call, ShellCommandTarget& target) {
    auto path = commands::arg::text("path").get(call);
    if (!path) return failure_reply(path.error());
    auto with = commands::arg::opt_text("with").get(call);
    if (!with) return failure_reply(with.error());
    // Two layers are tested in turn: `with` holds a decoding error, `*with` whether a program was
    // named at all. An empty name still counts as named and is refused.
    if (*with) return failure_reply("opening a path with a chosen program is not supported");
    if (!scope_allows_every_path(target.capabilities))
        return failure_reply(fmt::format("the path {} is not allowed by the opener's scope", *path));
    return status_reply(target.opener.open_path(*path));
}

commands::Reply reveal_item_in_dir(const commands::CommandCall& call, ShellCommandTarget& target) {
    auto paths = commands::arg::texts("paths").get(call);
    if (!paths) return failure_reply(paths.error());
    // An empty list decodes without error, so it is turned away here and the opener receives at
    // least one path.
    if (paths->empty()) return failure_reply("no path to reveal");
    return status_reply(target.opener.reveal_items(*paths));
}

}  // namespace

commands::Reply keep_start_theme(const commands::CommandCall& call,
                                 const std::optional<std::filesystem::path>& data_folder) {
    auto theme = commands::arg::text("theme").get(call);
    // The argument is judged before the folder, so a missing theme is reported as such even when
    // there is no data folder. Whether the word is a known theme is left to store_start_theme.
    if (!theme) return failure_reply(theme.error());
    if (!data_folder) return failure_reply("no data folder to keep the theme in");
    return status_reply(store_start_theme(*data_folder, *theme));
}

bool is_shell_command(std::string_view name) {
    // Only the prefix is tested: `plugin:foo|bar` counts as the shell's own too, and
    // serve_shell_command then answers it with one of its two refusals.
    return name.starts_with("plugin:");
}

commands::Reply serve_shell_command(std::string_view name, const json::Value& args,
                                    std::string_view window_label, bool own_origin,
                                    ShellCommandTarget& target) {
    // Permission comes before any decoding, so an ungranted call learns nothing about its
    // arguments and has no effect. An unknown name without a grant gets this text; with one it
    // reaches the last line of the function.
    if (!is_granted(target.capabilities, name, window_label, own_origin))
        return failure_reply(fmt::format("{} not allowed for window {}", name, window_label));
    const auto call = call_of(name, args);
    // Names are compared whole, group and command together. A new command needs a branch here as
    // well as a capability that lists its full name.
    if (name == "plugin:event|listen") return listen(call, target);
    if (name == "plugin:event|unlisten") return unlisten(call, target);
    if (name == "plugin:clipboard-manager|write_text") return write_text(call, target);
    if (name == "plugin:opener|open_path") return open_path(call, target);
    if (name == "plugin:opener|reveal_item_in_dir") return reveal_item_in_dir(call, target);
    if (name == set_theme_command) return keep_start_theme(call, target.data_folder);
    return failure_reply(fmt::format("{} is not available in this window shell", name));
}

}  // namespace morvik::shell
