// The equivalent git command lines of changes and jobs whose results the status log has not shown
// yet, by repository path as the caller passed it (fleet paths included).

export const pendingCommands = new Map();

export function keepCommands(path, commands) {
  if (!Array.isArray(commands) || commands.length === 0) return;
  pendingCommands.set(path, [...(pendingCommands.get(path) ?? []), ...commands]);
}

// The lines collected for the path since they were last taken; they are forgotten.
export function takeCommands(path) {
  const lines = pendingCommands.get(path) ?? [];
  pendingCommands.delete(path);
  return lines;
}
