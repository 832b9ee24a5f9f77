// What the refs panel says about a branch row: its state, tone and sentence, and its cells.
import { checkedText, tagStateText } from './refChips.js';

export const capCount = (n) => (n > 999 ? '999+' : String(n));
const plural = (n, noun) => `${capCount(n)} ${noun}${n === 1 ? '' : 's'}`;

export function arrows(ahead, behind) {
  const parts = [];
  if (ahead > 0) parts.push(`↑${ahead}`);
  if (behind > 0) parts.push(`↓${behind}`);
  return parts.join(' ');
}

function heldByText(names) {
  const shown = names.slice(0, 3).join(', ');
  return names.length > 3 ? `${shown} and ${names.length - 3} more` : shown;
}

// { state, tone, sentence }, by the first rule that holds.
export function branchState(row) {
  const local = row.local;
  const deleted = row.cells.find((cell) => cell.deletedOnServer);
  if (!local) {
    if (deleted) {
      return { state: 'deleted on server', tone: 'warn', sentence: `The last check didn't find it on the server; ${deleted.refName} is what's left here.` };
    }
    return { state: 'remote only', tone: 'muted', sentence: 'Only on the remote. Double-click to check it out as a local branch.' };
  }
  const trackedDeleted = row.cells.find((cell) => cell.state === 'tracked' && cell.deletedOnServer);
  if (trackedDeleted) {
    return { state: 'upstream deleted on server', tone: 'warn', sentence: `Tracks ${trackedDeleted.refName}, which the last check didn't find on the server.` };
  }
  const { upstream, upstreamState, ahead, behind } = local;
  const unpublished = local.unpublished ?? 0;
  if (upstreamState === 'tracked') {
    if (ahead === 0 && behind === 0) return { state: 'in sync', tone: 'muted', sentence: `Same commit as ${upstream}` };
    const base = `${ahead} ahead of, ${behind} behind ${upstream}.`;
    if (ahead > 0 && unpublished === 0) {
      const held = local.heldBy?.length ? ` (${heldByText(local.heldBy)})` : '';
      return {
        state: arrows(ahead, behind),
        tone: behind > 0 ? 'plain' : 'muted',
        sentence: `${base} All ${ahead} ahead are already on the server through other branches${held}: pushing would only move ${upstream}, adding no commits.`,
      };
    }
    const more = unpublished > 0 ? ` ${capCount(unpublished)} of them on no remote.` : '';
    return { state: arrows(ahead, behind), tone: 'plain', sentence: base + more };
  }
  if (upstreamState === 'gone') return { state: 'upstream gone', tone: 'bad', sentence: `Tracks ${upstream}, which no longer exists here (pruned or deleted).` };
  if (upstreamState === 'remote_missing') {
    return { state: 'remote missing', tone: 'bad', sentence: `Tracks ${upstream}, but that remote isn't configured any more.` };
  }
  if (unpublished > 0) {
    return { state: `${capCount(unpublished)} on no remote`, tone: 'warn', sentence: `Not tracking anything; ${plural(unpublished, 'commit')} on no remote branch.` };
  }
  const namesake = row.cells.find((cell) => cell.state === 'namesake');
  if (namesake) {
    return { state: 'not tracked', tone: 'warn', sentence: `${namesake.refName} exists, but ${row.name} doesn't track it. Every commit is on a remote.` };
  }
  return { state: 'not tracked', tone: 'muted', sentence: 'Not tracking anything. Every commit is on a remote branch.' };
}

export function machineCell(row, described) {
  if (!row.local) return { icon: null, tone: 'muted', title: 'Not on this machine' };
  if (row.local.isHead) return { icon: 'pc', tone: 'accent', title: `On this machine, checked out. ${described.sentence}` };
  return { icon: 'pc', tone: 'plain', title: `On this machine. ${described.sentence}` };
}

const remoteIcons = { tracked: 'cloud', present: 'cloud', namesake: 'cloud-question', gone: 'cloud-off' };

export function remoteCell(row, cell, remote) {
  const ref = cell.refName;
  if (cell.deletedOnServer) {
    return { icon: 'cloud-x', tone: 'warn', title: `${remote.name}: deleted on the server (${checkedText(remote)}); ${ref} is still here` };
  }
  const titles = {
    tracked: `${remote.name}: tracked, ${ref}`,
    present: `${remote.name}: has ${ref}`,
    namesake: `${remote.name}: has ${ref}, which ${row.name} doesn't track`,
    gone: `${remote.name}: tracks ${ref}, which no longer exists here`,
  };
  if (!titles[cell.state]) return { icon: null, tone: 'muted', title: `${remote.name}: not there` };
  return { icon: remoteIcons[cell.state], tone: 'plain', title: titles[cell.state] };
}

export function countsCell(row, described) {
  const local = row.local;
  if (!local) return { icon: null, text: '', tone: 'muted', title: '' };
  if (local.upstreamState === 'remote_missing') return { icon: 'alert', text: '', tone: 'bad', title: described.sentence };
  if (local.upstreamState === 'tracked') return { icon: null, text: arrows(local.ahead, local.behind), tone: described.tone, title: described.sentence };
  if (local.upstreamState === 'none' && (local.unpublished ?? 0) > 0) {
    return { icon: null, text: `↑${capCount(local.unpublished)}`, tone: 'warn', title: described.sentence };
  }
  return { icon: null, text: '', tone: 'muted', title: described.sentence };
}

export function inMainCell(row) {
  if (!row.base) return { icon: null, title: '' };
  if (row.containedIn) return { icon: 'merge', title: `In main: every commit of ${row.name} is in ${row.base}.` };
  const n = row.notInBase ?? 0;
  return { icon: null, title: `Not in main: ${plural(n, 'commit')} of ${row.name} ${n === 1 ? "isn't" : "aren't"} in ${row.base}.` };
}

const tagIcons = { same: ['cloud', 'plain'], missing: ['cloud-x', 'warn'], different: ['cloud-alert', 'bad'] };

export function tagCell(cell, remote, tag) {
  const [icon, tone] = tagIcons[cell.state] ?? [null, 'muted'];
  return { icon, tone, title: tagStateText(remote, tag, cell) };
}

// "5m", "3h", "2d" from a Unix time.
export function shortAge(seconds, now = Date.now() / 1000) {
  const elapsed = Math.max(0, now - seconds);
  if (elapsed < 3600) return `${Math.max(1, Math.floor(elapsed / 60))}m`;
  if (elapsed < 86400) return `${Math.floor(elapsed / 3600)}h`;
  return `${Math.floor(elapsed / 86400)}d`;
}
