// The status log's lists, for the page's lifetime: one per repository and one each for the scopes
// "agents" and "all". They fill from the kept log, from live "log-entry" events and from the front
// end's own results; failures of the kept log leave them as they were.
import { ref, shallowReactive } from 'vue';
import { logAppend, logClear, logRead } from '@/backend/calls/activityCalls.js';
import { onLogEntry } from '@/backend/events.js';
import { errorText } from '@/backend/errorText.js';
import { LOG_CAP, capped, nextEntryId } from './entries.js';

export const PAGE_SIZE = 300;

const repoLogs = new Map();
const scopeLogs = new Map();
let subscribed = false;

export function fromLogEntry(entry) {
  const line = {
    id: nextEntryId(),
    time: entry.time,
    kind: entry.kind,
    source: entry.kind === 'error' ? 'error' : 'note',
    text: entry.text,
    commands: entry.commands ?? [],
    key: entry.id,
    repoId: entry.repoId,
    repo: entry.repo,
  };
  if (entry.agent === true) line.agent = true;
  if (entry.agentName) line.agentName = entry.agentName;
  if (entry.agentId != null) line.agentId = entry.agentId;
  return line;
}

const shows = (list, key) => list.entries.some((e) => e.key === key);

// A kept entry joins a list once, whichever way it arrives.
export function addLive(list, entry) {
  if (shows(list, entry.id)) return;
  list.entries = capped([...list.entries, fromLogEntry(entry)], LOG_CAP);
}

function subscribeOnce() {
  if (subscribed) return;
  subscribed = true;
  onLogEntry((entry) => {
    // The user's own results reach a repository's list from the screen that made them.
    if (entry.agent && repoLogs.has(entry.repoId)) addLive(repoLogs.get(entry.repoId), entry);
    if (scopeLogs.has('all')) addLive(scopeLogs.get('all'), entry);
    if (entry.agent && scopeLogs.has('agents')) addLive(scopeLogs.get('agents'), entry);
  }).catch(() => {
    subscribed = false;
  });
}

// Reads the page before the oldest kept entry shown and puts it in front; older pages are not
// capped.
async function readPage(list) {
  const before = list.entries.find((e) => e.key != null)?.key ?? null;
  let page;
  try {
    page = await logRead(list.scope, list.repoId ?? null, before, PAGE_SIZE);
  } catch {
    return;
  }
  const fresh = page.entries.filter((e) => !shows(list, e.id)).map(fromLogEntry);
  list.entries = [...fresh, ...list.entries];
  list.more = page.more;
}

function newList(scope, repoId) {
  const list = shallowReactive({ scope, repoId, entries: [], more: false });
  subscribeOnce();
  readPage(list);
  return list;
}

export function useRepoLog(repoId) {
  if (!repoLogs.has(repoId)) repoLogs.set(repoId, newList('repo', repoId));
  return repoLogs.get(repoId);
}

export function useScopeLog(scope) {
  if (!scopeLogs.has(scope)) scopeLogs.set(scope, newList(scope, null));
  return scopeLogs.get(scope);
}

export function loadOlder(scope, repoId) {
  const list = scope === 'repo' ? repoLogs.get(repoId) : scopeLogs.get(scope);
  return list ? readPage(list) : Promise.resolve();
}

export async function recordResult(repoId, kind, text, commands = []) {
  let stored;
  try {
    stored = await logAppend(repoId, kind, text, commands);
  } catch {
    return;
  }
  if (repoLogs.has(repoId)) addLive(repoLogs.get(repoId), stored);
}

function matches(scope, repoId, entry, list) {
  if (scope === 'all') return true;
  if (scope === 'agents') return entry.agent === true;
  return (entry.repoId ?? list.repoId) === repoId;
}

// The text of the last failed clear, or null; the status log shows it until the next clear.
export const clearFailure = ref(null);

// Clears a scope on screen and in the kept log. When the kept log refuses, the lists show again
// what they held (with what arrived meanwhile), since those entries are still on disk.
export async function clearLog(scope, repoId = null) {
  clearFailure.value = null;
  const lists = [...repoLogs.values(), ...scopeLogs.values()];
  const before = lists.map((list) => ({ list, entries: list.entries, more: list.more }));
  for (const list of lists) {
    list.entries = list.entries.filter((entry) => !matches(scope, repoId, entry, list));
    const cleared = scope === 'repo' ? list.scope === 'repo' && list.repoId === repoId : list.scope === scope;
    if (scope === 'all' || cleared) list.more = false;
  }
  try {
    await logClear(scope, scope === 'repo' ? repoId : null);
  } catch (e) {
    for (const { list, entries, more } of before) {
      const arrived = list.entries.filter((entry) => !entries.includes(entry));
      list.entries = capped([...entries, ...arrived]);
      list.more = more;
    }
    clearFailure.value = errorText(e);
  }
}
