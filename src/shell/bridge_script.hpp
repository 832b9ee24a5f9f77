// The script the shell injects into the main frame of its pages before any of their own runs:
// the internal object `window.__MORVIK_INTERNALS__` through which the front end's backend client
// reaches the message bridge.
//
//   invoke(command, args = {}) -> Promise: resolves with the reply's value, rejects with the
//       error text. An ArrayBuffer or typed array as args is sent as raw bytes.
//   transformCallback(fn, once = false) -> id; unregisterCallback(id): callbacks the shell runs,
//       such as the handler id of "plugin:event|listen", which receives {event, id, payload}.
#pragma once

#include <string_view>

namespace morvik::shell {

// The name of the script message handler the bridge posts to.
inline constexpr std::string_view bridge_handler_name = "morvik";

std::string_view bridge_script();

// The body of the function the shell calls with `batch`, a JSON text of
// [[handler id, event name, event id, payload], ...], to deliver events in order.
std::string_view deliver_events_function();

}  // namespace morvik::shell
