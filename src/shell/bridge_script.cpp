// Replies come back as one JSON text ({"ok":true,"value":…} or {"ok":false,"error":"…"}) and
// events as data, so nothing the back end sends is ever evaluated as script.
#include "shell/bridge_script.hpp"

namespace morvik::shell {

// An injected second run returns early, so registered callbacks and the id counter survive. The
// handler name in the script is a literal of its own and must stay equal to bridge_handler_name. A
// once callback is deleted before it runs, and an exception in one callback is logged, so the rest
// of a batch is still delivered.
std::string_view bridge_script() {
    // The js delimiter lets the script contain a parenthesis followed by a quote without ending
    // the literal.
    return R"js((() => {
  if (window.__MORVIK_INTERNALS__) return;
  const channel = window.webkit.messageHandlers.morvik;
  const callbacks = new Map();
  let nextCallback = 1;

  function transformCallback(callback, once = false) {
    const id = nextCallback++;
    callbacks.set(id, { callback, once });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    try {
      entry.callback(data);
    } catch (error) {
      console.error(error);
    }
  }

  function messageOf(cmd, args) {
    if (args instanceof ArrayBuffer) return { cmd, bytes: Array.from(new Uint8Array(args)) };
    if (ArrayBuffer.isView(args))
      return { cmd, bytes: Array.from(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)) };
    return { cmd, args: args === undefined ? {} : args };
  }

  async function invoke(cmd, args = {}) {
    const reply = JSON.parse(await channel.postMessage(JSON.stringify(messageOf(cmd, args))));
    if (reply.ok) return reply.value;
    throw reply.error;
  }

  function deliverEvents(batch) {
    for (const [handler, event, id, payload] of JSON.parse(batch)) runCallback(handler, { event, id, payload });
  }

  Object.defineProperty(window, "__MORVIK_INTERNALS__", {
    value: Object.freeze({ invoke, transformCallback, unregisterCallback, deliverEvents }),
    writable: false,
    configurable: false,
  });
})();
)js";
}

// With batch [[3,"x",7,{"a":1}]] callback 3 receives {event: "x", id: 7, payload: {a: 1}}; an id
// no longer registered is skipped.
std::string_view deliver_events_function() {
    return "window.__MORVIK_INTERNALS__.deliverEvents(batch); return null;";
}

}  // namespace morvik::shell
