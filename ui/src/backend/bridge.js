// The message bridge of the window shell: named commands with an argument record, named events,
// and the shell's clipboard and opener. Everything reaches the back end through the internal
// object the shell injects before the page's own scripts run (in browser tests, a transport to the
// headless host stands in for it).

function internals() {
  const bridge = globalThis.window?.__MORVIK_INTERNALS__;
  if (!bridge) throw new Error("the window shell's bridge is not available");
  return bridge;
}

// Resolves with the reply; rejects with the back end's error text.
export function invoke(command, args = {}) {
  try {
    return internals().invoke(command, args ?? {});
  } catch (error) {
    return Promise.reject(error);
  }
}

// Subscribes `handler` to the event; resolves, once the shell has registered the subscription,
// with the function that ends it.
export async function listen(event, handler) {
  const bridge = internals();
  const callback = bridge.transformCallback(handler);
  let eventId;
  try {
    eventId = await bridge.invoke('plugin:event|listen', { event, target: { kind: 'Any' }, handler: callback });
  } catch (error) {
    bridge.unregisterCallback(callback);
    throw error;
  }
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    bridge.unregisterCallback(callback);
    // The page is the only party left to care; a shell that already forgot the id is fine.
    Promise.resolve(bridge.invoke('plugin:event|unlisten', { event, eventId })).catch(() => {});
  };
}

export function writeClipboardText(text) {
  return invoke('plugin:clipboard-manager|write_text', { text });
}

export function openPath(path) {
  return invoke('plugin:opener|open_path', { path });
}

// The theme the window starts in next time, so that it is not dark before a light page.
export function keepWindowTheme(theme) {
  return invoke('plugin:window|set_theme', { theme });
}

export function revealItemInDir(paths) {
  return invoke('plugin:opener|reveal_item_in_dir', { paths: Array.isArray(paths) ? paths : [paths] });
}
