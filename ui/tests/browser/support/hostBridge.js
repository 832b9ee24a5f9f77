// Stands in for the window shell's injected bridge in browser tests: the same internal object,
// with commands sent over HTTP to the headless host and events read from its event stream. The
// shell's own clipboard and opener commands are answered here and recorded. `token` is the
// host's, for a page the host serves itself; a page behind the test's own server goes without.
export function installHostBridge(token = null) {
  if (window.__MORVIK_INTERNALS__) return;
  const callbacks = new Map();
  const subscriptions = new Map();
  let nextCallback = 1;
  let nextEvent = 1;
  const shellCalls = [];
  window.__MORVIK_SHELL_CALLS__ = shellCalls;

  const stream = new EventSource(token ? `/events?token=${encodeURIComponent(token)}` : '/events');
  const streamOpen = new Promise((resolve) => stream.addEventListener('open', resolve, { once: true }));
  const delivered = new Set();

  function deliver(event, payload) {
    for (const [id, subscription] of subscriptions) {
      if (subscription.event !== event) continue;
      const entry = callbacks.get(subscription.handler);
      if (entry) entry.callback({ event, id, payload });
    }
  }

  function watchEvent(event) {
    if (delivered.has(event)) return;
    delivered.add(event);
    stream.addEventListener(event, (message) => deliver(event, JSON.parse(message.data)));
  }

  const shell = {
    async 'plugin:event|listen'({ event, handler }) {
      watchEvent(event);
      await streamOpen;
      const id = nextEvent++;
      subscriptions.set(id, { event, handler });
      return id;
    },
    async 'plugin:event|unlisten'({ eventId }) {
      subscriptions.delete(eventId);
      return null;
    },
    async 'plugin:clipboard-manager|write_text'(args) {
      shellCalls.push({ command: 'write_text', args });
      return null;
    },
    async 'plugin:opener|open_path'(args) {
      shellCalls.push({ command: 'open_path', args });
      return null;
    },
    async 'plugin:opener|reveal_item_in_dir'(args) {
      shellCalls.push({ command: 'reveal_item_in_dir', args });
      return null;
    },
  };

  async function invoke(cmd, args = {}) {
    if (shell[cmd]) return shell[cmd](args);
    const response = await fetch(`/invoke/${cmd}`, {
      method: 'POST',
      headers: token ? { 'Content-Type': 'application/json', 'X-Morvik-Token': token } : { 'Content-Type': 'application/json' },
      body: JSON.stringify(args),
    });
    const value = await response.json();
    if (!response.ok) throw value;
    return value;
  }

  function transformCallback(callback, once = false) {
    const id = nextCallback++;
    callbacks.set(id, { callback, once });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  Object.defineProperty(window, '__MORVIK_INTERNALS__', {
    value: Object.freeze({ invoke, transformCallback, unregisterCallback }),
  });
}
