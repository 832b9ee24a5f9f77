// The page's side of the bridge, as small as the probe needs.
const internals = window.__MORVIK_INTERNALS__;

export function invoke(command, args) {
  return internals.invoke(command, args);
}

export async function listen(event, handler) {
  const id = internals.transformCallback(handler);
  const eventId = await invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: id });
  return () => {
    internals.unregisterCallback(id);
    return invoke("plugin:event|unlisten", { event, eventId });
  };
}

// A call's outcome as a record, so refusals can be reported too.
export function settle(promise) {
  return promise.then(
    (value) => ({ ok: true, value }),
    (error) => ({ ok: false, error: String(error) }),
  );
}
