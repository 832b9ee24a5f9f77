// Whether pushing a branch is a plain push, a publish, a recreation, unnecessary or refused, and
// what the publish dialog says for a typed name.
import { splitRemoteRef } from './refChips.js';

export const countPhrase = (n) => (n === 1 ? '1 commit' : `${n} commits`);

const tracksNothing = (local) => !local.upstream || local.upstreamState === 'none' || local.upstreamState === 'remote_missing';

export function pushDecision(row, remotes) {
  const local = row.local;
  if (!local) return { kind: 'refuse', error: `${row.name} isn't a branch here: check it out first.` };
  if (tracksNothing(local)) return { kind: 'publish' };
  const { upstream, ahead, behind } = local;
  const { remote, branch } = splitRemoteRef(upstream, remotes);
  if (local.upstreamState === 'gone') {
    const question = `${upstream} isn't here any more (deleted on the server, or pruned). Push to recreate it?`;
    return { kind: 'recreate', remote, remoteBranch: branch, question };
  }
  if (row.cells.some((cell) => cell.refName === upstream && cell.deletedOnServer)) {
    const question = `${upstream} was deleted on the server, as of the last check. Push to recreate it?`;
    return { kind: 'recreate', remote, remoteBranch: branch, question };
  }
  if (ahead > 0 && behind > 0) {
    return {
      kind: 'refuse',
      error: `Can't push: ${row.name} and ${upstream} have diverged (${ahead} here, ${behind} there). That needs a merge first, which isn't built yet.`,
    };
  }
  if (ahead === 0) {
    const behindText = behind > 0 ? ` It's ${countPhrase(behind)} behind: Pull brings them.` : '';
    return { kind: 'nothing', note: `Nothing to push: ${upstream} already has ${row.name}.${behindText}` };
  }
  return { kind: 'push', remote, remoteBranch: branch };
}

// { note, pushLabel, trackLabel } for publishing `row` to `remote` under `typed`.
export function publishNote(row, remotes, remoteBranches, remote, typed) {
  const name = typed.trim();
  const b = row.name;
  if (!name) return { note: 'Name the branch on the server.', pushLabel: null, trackLabel: null };
  const o = `${remote}/${name}`;
  const index = remotes.findIndex((r) => r.name === remote);
  const cell = index >= 0 ? row.cells[index] : null;
  if (cell?.state === 'namesake' && cell.refName === o) {
    const a = cell.ahead;
    const h = cell.behind;
    if (a > 0 && h > 0) {
      return {
        note: `${o} exists and has diverged from ${b} (${a} here, ${h} there): pushing onto it would be refused. Track it without pushing (pull needs a merge then), or publish under another name.`,
        pushLabel: null,
        trackLabel: `Track ${o}`,
      };
    }
    if (a === 0) {
      const more = h > 0 ? ` It has ${countPhrase(h)} ${b} doesn't; Pull brings them.` : '';
      return { note: `${o} already has everything ${b} has.${more}`, pushLabel: null, trackLabel: `Track ${o}` };
    }
    return {
      note: `${o} exists, and ${b} is ${countPhrase(a)} ahead of it: the same branch, not tracked yet.`,
      pushLabel: `Track and push ${countPhrase(a)}`,
      trackLabel: null,
    };
  }
  if (remoteBranches.includes(o)) {
    return { note: `${o} already exists and isn't ${b}'s namesake: choose another name.`, pushLabel: null, trackLabel: null };
  }
  const unpublished = row.local?.unpublished ?? 0;
  const extra = unpublished > 0 ? ` with ${countPhrase(unpublished)} it doesn't have yet` : '';
  return { note: `Creates ${o} on the server${extra}, and ${b} tracks it.`, pushLabel: `Publish to ${remote}`, trackLabel: null };
}
