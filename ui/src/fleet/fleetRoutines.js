// The two routines run over the fleet grid: handing work over from one machine to another, and
// bringing repositories up to date on one machine. Each runs its steps one after another through
// a repository client and reports every step as it ends; the first failed step stops the routine.
import { errorText } from '@/backend/errorText.js';
import { configuredUpstream } from './configuredUpstream.js';

const counted = (n, noun) => `${n} ${noun}${n === 1 ? '' : 's'}`;

// The distinct paths among the staged, unstaged and conflicted files.
export function changedPaths(changes) {
  const paths = new Set();
  for (const file of [...changes.staged, ...changes.unstaged]) paths.add(file.path);
  for (const path of changes.conflicted ?? []) paths.add(path);
  return [...paths];
}

// A step's own refusal, reported with its text as the step's message.
const refuse = (text) => {
  throw new Error(text);
};
const done = (message, value) => ({ outcome: 'done', message, value });
const skipped = (message, value) => ({ outcome: 'skipped', message, value });

// Thrown through the remaining steps once one has failed and been reported.
class Stopped extends Error {}

async function runStep(emit, where, step, body) {
  let result;
  try {
    result = await body();
  } catch (error) {
    emit({ machine: where.machine, repo: where.repo, step, outcome: 'failed', message: errorText(error) });
    throw new Stopped();
  }
  emit({ machine: where.machine, repo: where.repo, step, outcome: result.outcome, message: result.message });
  return result.value;
}

async function readBoth(client, path) {
  const [snapshot, changes] = await Promise.all([client.snapshot(path), client.changes(path)]);
  return { snapshot, changes, changed: changedPaths(changes).length };
}

async function check(client, side) {
  const n = changedPaths(await client.changes(side.path)).length;
  if (n > 0) refuse(`${counted(n, 'uncommitted file')} on ${side.machine}: commit or discard them there first`);
  return done('no uncommitted changes');
}

// Conflict markers are never committed: a source in the middle of a merge, or with conflicted
// files, is left for the user to finish there.
function refuseUnfinishedMerge(changes, machine) {
  const conflicted = (changes.conflicted ?? []).length;
  if (changes.merge) {
    refuse(`a merge in progress on ${machine}, ${counted(conflicted, 'conflicted file')}: finish or abort it there first`);
  }
  if (conflicted > 0) refuse(`${counted(conflicted, 'conflicted file')} on ${machine}: resolve them there first`);
}

// The snapshot is read too so that the commit's guard holds what the routine just saw there.
async function commit(client, side, message) {
  const { changes } = await readBoth(client, side.path);
  refuseUnfinishedMerge(changes, side.machine);
  const paths = changedPaths(changes);
  if (paths.length === 0) return skipped('nothing to commit');
  const summary = message.trim();
  if (!summary) refuse(`${counted(paths.length, 'uncommitted file')} and no commit message`);
  await client.stage(side.path, paths);
  return done(await client.commit(side.path, summary));
}

// Answers the branch pushed and the remote-tracking name the target switches to.
async function push(client, side) {
  const snapshot = await client.snapshot(side.path);
  const b = snapshot.currentBranch;
  if (!b) refuse('a detached HEAD: check out a branch first');
  const upstream = configuredUpstream(snapshot, b);
  if (!upstream) {
    const message = await client.push(side.path, { branch: b, remote: 'origin', remoteBranch: b, setUpstream: true });
    return done(message, { branch: b, remoteRef: `origin/${b}` });
  }
  const value = { branch: b, remoteRef: upstream.name };
  if (upstream.state === 'tracked' && upstream.ahead === 0) {
    return skipped(`nothing to push: ${upstream.name} has ${b}`, value);
  }
  const request = { branch: b, remote: upstream.remote, remoteBranch: upstream.branch, setUpstream: false };
  return done(await client.push(side.path, request), value);
}

async function fetch(client, side) {
  const n = await client.fetch(side.path);
  return done(n > 0 ? `Fetched ${counted(n, 'new commit')}.` : 'Fetched: nothing new.');
}

export function checkoutMessage(outcome, target) {
  const b = outcome.branch ?? outcome.head.slice(0, 7);
  if (!outcome.created) return `Switched to ${b}.`;
  const tracked = target.kind === 'remote' ? target.name : b;
  return `Switched to ${b}, a new local branch tracking ${tracked}.`;
}

async function switchTo(client, side, b, remoteRef) {
  const { snapshot, changed } = await readBoth(client, side.path);
  if (snapshot.currentBranch === b) return skipped(`already on ${b}`);
  if (changed > 0) {
    refuse(`${counted(changed, 'uncommitted file')} on ${side.machine} appeared meanwhile: not switched to ${b}`);
  }
  const local = snapshot.branches.some((branch) => branch.name === b);
  const target = local ? { kind: 'branch', name: b } : { kind: 'remote', name: remoteRef };
  return done(checkoutMessage(await client.checkout(side.path, target), target));
}

async function fastForward(client, side, expected) {
  const { snapshot, changed } = await readBoth(client, side.path);
  const b = snapshot.currentBranch;
  if (!b) return skipped('a detached HEAD: nothing to fast-forward');
  if (expected && b !== expected) return skipped(`on ${b}, not ${expected}`);
  const brief = snapshot.branches.find((branch) => branch.name === b);
  if (!brief?.upstream) return skipped(`${b} tracks nothing`);
  if (brief.behind === 0) return skipped(`${b} is up to date`);
  if (brief.ahead > 0) return skipped(`diverged: ${brief.ahead} here, ${brief.behind} on ${brief.upstream}`);
  if (changed > 0) {
    refuse(`${counted(changed, 'uncommitted file')} on ${side.machine} appeared meanwhile: not fast-forwarded`);
  }
  return done(await client.pull(side.path, b));
}

async function handOverOne(client, emit, item) {
  const at = (side) => ({ machine: side.machine, repo: item.name });
  await runStep(emit, at(item.to), 'check', () => check(client, item.to));
  await runStep(emit, at(item.from), 'commit', () => commit(client, item.from, item.message ?? ''));
  const pushed = await runStep(emit, at(item.from), 'push', () => push(client, item.from));
  await runStep(emit, at(item.to), 'fetch', () => fetch(client, item.to));
  await runStep(emit, at(item.to), 'switch', () => switchTo(client, item.to, pushed.branch, pushed.remoteRef));
  await runStep(emit, at(item.to), 'fast-forward', () => fastForward(client, item.to, pushed.branch));
}

async function bringUpToDateOne(client, emit, item) {
  const side = { machine: item.machine, path: item.path };
  const at = { machine: item.machine, repo: item.name };
  await runStep(emit, at, 'check', () => check(client, side));
  await runStep(emit, at, 'fetch', () => fetch(client, side));
  await runStep(emit, at, 'fast-forward', () => fastForward(client, side, null));
}

async function runItems(items, one) {
  try {
    for (const item of items) await one(item);
    return 'finished';
  } catch (error) {
    if (error instanceof Stopped) return 'stopped';
    throw error;
  }
}

// `items`: {name, from {machine, path}, to {machine, path}, message}. Answers "finished" or
// "stopped"; `emit` gets each step report {machine, repo, step, outcome, message}.
export function runHandOver(items, client, emit) {
  return runItems(items, (item) => handOverOne(client, emit, item));
}

// `items`: {machine, name, path}.
export function runBringUpToDate(items, client, emit) {
  return runItems(items, (item) => bringUpToDateOne(client, emit, item));
}
