// What the window last saw of each repository on another machine, for the page's lifetime: the
// guard its changing commands carry.

// Keyed by machine name, a line feed, and the repository's URL.
export const remoteState = new Map();

export function remoteStateKey(machine, url) {
  return `${machine}\n${url}`;
}

function distinctPaths(reply) {
  const paths = new Set();
  for (const file of [...(reply.staged ?? []), ...(reply.unstaged ?? [])]) paths.add(file.path);
  for (const path of reply.conflicted ?? []) paths.add(path);
  return paths.size;
}

// Notes a non-empty reply of `command` under `key`; only two commands tell anything.
export function noteRemoteState(key, command, reply) {
  const entry = remoteState.get(key) ?? {};
  if (command === 'open_repository') {
    entry.head = reply.head ?? null;
    entry.branch = reply.current_branch ?? null;
  } else if (command === 'working_changes') {
    entry.changed = distinctPaths(reply);
  }
  remoteState.set(key, entry);
}
