// The activity log kept by the back end.
import { invoke } from '../bridge.js';
import { toLogEntry, toLogPage } from '../forms/app.js';

export async function logAppend(repoId, kind, text, commands) {
  return toLogEntry(await invoke('log_append', { repoId, kind, text, commands }));
}

export async function logRead(scope, repoId, before, limit = 300) {
  return toLogPage(await invoke('log_read', { scope, repoId, before, limit }));
}

export const logClear = (scope, repoId) => invoke('log_clear', { scope, repoId });
export const logDays = () => invoke('log_days');
export const setLogDays = (days) => invoke('set_log_days', { days });
