// The repository header's words: the HEAD badge, the sync buttons' titles and counts, and the
// fleet route's made-up entry.
import { fleetPath } from '@/backend/fleetPaths.js';

export function headRow(snapshot) {
  return snapshot?.rows.find((r) => r.local?.isHead) ?? null;
}

const tracked = (row) => row?.local?.upstreamState === 'tracked';
export const behindCount = (row) => (tracked(row) ? row.local.behind : 0);
export const aheadCount = (row) => (tracked(row) ? row.local.ahead : (row?.local?.unpublished ?? 0));

export function headBadge(snapshot) {
  if (snapshot.detached) return `detached · ${snapshot.head.slice(0, 7)}`;
  return snapshot.currentBranch ?? 'no commits yet';
}

export function pullTitle(row) {
  if (!row) return 'Check out a branch to pull it';
  const state = row.local.upstreamState;
  if (state === 'none' || state === 'remote_missing') return `${row.name} doesn't track anything: Push publishes it`;
  return `Fetch ${row.local.upstream} and fast-forward ${row.name} to it`;
}

export function pushTitle(row) {
  if (!row) return 'Check out a branch to push it';
  return row.local.upstream ? `Push ${row.name} to ${row.local.upstream}` : `Push ${row.name} (publish it)`;
}

export function pullableCount(snapshot) {
  return (snapshot?.rows ?? []).filter((r) => tracked(r) && r.local.behind > 0 && r.local.ahead === 0).length;
}

export const tracksAnything = (snapshot) => (snapshot?.rows ?? []).some(tracked);

// The route id "fleet:<machine>:<URL-encoded origin URL>" as a made-up library entry, or null.
export function fleetEntry(id) {
  const m = /^fleet:([^:]+):(.+)$/.exec(id);
  if (!m) return null;
  const machine = m[1];
  const url = decodeURIComponent(m[2]);
  const last = url.replace(/\.git$/, '').split(/[/:]/).pop();
  return {
    id,
    machine,
    url,
    profileId: '',
    projectId: null,
    name: last || url,
    path: fleetPath(machine, url),
  };
}

export const worktreeLabel = (w) => (w.isMain ? 'main folder' : w.path.split(/[\\/]/).filter(Boolean).pop());
