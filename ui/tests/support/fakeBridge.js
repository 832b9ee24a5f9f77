// A stand-in for the shell's injected bridge: records every call, answers from a table, and
// delivers events to the subscribed callbacks.
export function installFakeBridge(answers = {}) {
  const calls = [];
  const callbacks = new Map();
  const subscriptions = [];
  let nextCallback = 1;
  let nextEvent = 1;

  const bridge = {
    calls,
    async invoke(command, args) {
      calls.push({ command, args });
      if (command === 'plugin:event|listen') {
        const id = nextEvent++;
        subscriptions.push({ event: args.event, handler: args.handler, id });
        return id;
      }
      if (command === 'plugin:event|unlisten') {
        const at = subscriptions.findIndex((s) => s.id === args.eventId);
        if (at >= 0) subscriptions.splice(at, 1);
        return null;
      }
      const answer = answers[command];
      if (answer === undefined) throw `Command ${command} not found`;
      return typeof answer === 'function' ? answer(args) : answer;
    },
    transformCallback(callback) {
      const id = nextCallback++;
      callbacks.set(id, callback);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    emit(event, payload) {
      for (const s of subscriptions.filter((s) => s.event === event)) callbacks.get(s.handler)?.({ event, id: s.id, payload });
    },
    subscriptions,
    callsOf(command) {
      return calls.filter((c) => c.command === command);
    },
  };
  globalThis.window = { __MORVIK_INTERNALS__: bridge };
  return bridge;
}

// A local storage that can be told to fail.
export function installFakeStorage(entries = {}) {
  const map = new Map(Object.entries(entries));
  const storage = {
    failReads: false,
    failWrites: false,
    getItem(key) {
      if (storage.failReads) throw new Error('storage unavailable');
      return map.has(key) ? map.get(key) : null;
    },
    setItem(key, value) {
      if (storage.failWrites) throw new Error('quota exceeded');
      map.set(key, String(value));
    },
    map,
  };
  globalThis.localStorage = storage;
  return storage;
}
