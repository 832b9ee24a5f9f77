import { describe, expect, it } from 'vitest';
import { runBringUpToDate, runHandOver } from '@/fleet/fleetRoutines.js';
import { runRoutineJob } from '@/fleet/routineClient.js';
import { installFakeBridge } from '../support/fakeBridge.js';

// One repository as the routine sees it. `branches`: name -> {upstream, remote, state, ahead, behind}.
function repo({ current = 'main', branches = { main: {} }, remotes = ['origin'], changed = [], conflicted = [], merge = null } = {}) {
  const full = {};
  for (const [name, b] of Object.entries(branches)) {
    const remote = b.remote ?? 'origin';
    full[name] = { upstream: `${remote}/${name}`, remote, state: 'tracked', ahead: 0, behind: 0, ...b };
    if (b.upstream === null) full[name].upstream = null;
  }
  return { current, branches: full, remotes, changed, conflicted, merge, head: 'abcdef0123456789' };
}

function snapshotOf(r) {
  const names = Object.keys(r.branches);
  return {
    currentBranch: r.current,
    head: r.head,
    branches: names.map((name) => {
      const b = r.branches[name];
      return { name, upstream: b.state === 'tracked' ? b.upstream : null, ahead: b.ahead, behind: b.behind };
    }),
    remotes: r.remotes.map((name) => ({ name })),
    rows: names.map((name) => {
      const b = r.branches[name];
      return {
        name,
        local: { upstream: b.upstream, upstreamState: b.upstream ? b.state : 'none', ahead: b.ahead, behind: b.behind },
        cells: r.remotes.map((remote) =>
          b.upstream && remote === b.remote ? { state: b.state, refName: b.upstream } : { state: 'none', refName: null },
        ),
      };
    }),
  };
}

// A client over repositories by path; records every changing call.
function fakeClient(repos, { fetched = 0, fail = {} } = {}) {
  const calls = [];
  const failing = (method) => {
    if (fail[method]) throw fail[method];
  };
  return {
    calls,
    snapshot: async (path) => snapshotOf(repos[path]),
    changes: async (path) => ({
      staged: [],
      unstaged: repos[path].changed.map((p) => ({ path: p })),
      conflicted: repos[path].conflicted,
      merge: repos[path].merge,
    }),
    async stage(path, paths) {
      calls.push(['stage', path, paths]);
    },
    async commit(path, message) {
      calls.push(['commit', path, message]);
      const r = repos[path];
      r.changed = [];
      if (r.current) r.branches[r.current].ahead += 1;
      return `Committed “${message}”.`;
    },
    async push(path, request) {
      calls.push(['push', path, request]);
      failing('push');
      return `Pushed to ${request.remote}/${request.remoteBranch}.`;
    },
    async fetch(path) {
      calls.push(['fetch', path]);
      failing('fetch');
      return fetched;
    },
    async pull(path, branch) {
      calls.push(['pull', path, branch]);
      return `Fast-forwarded ${branch}.`;
    },
    async checkout(path, target) {
      calls.push(['checkout', path, target]);
      const r = repos[path];
      const name = target.kind === 'remote' ? target.name.split('/').pop() : target.name;
      const created = !r.branches[name];
      if (created) r.branches[name] = { upstream: target.name, remote: 'origin', state: 'tracked', ahead: 0, behind: 0 };
      r.current = name;
      return { branch: name, head: r.head, created };
    },
  };
}

const item = (message = '') => ({
  name: 'app',
  from: { machine: 'beta', path: 'fleet://beta/app' },
  to: { machine: 'alpha', path: '/a/app' },
  message,
});

async function run(routine, items, client) {
  const steps = [];
  const result = await routine(items, client, (report) => steps.push(report));
  return { result, steps: steps.map((s) => `${s.machine} ${s.step} ${s.outcome}: ${s.message}`) };
}

describe('hand-over', () => {
  it('skips commit and push when the source is clean and pushed, then brings the target onto the branch', async () => {
    const repos = {
      'fleet://beta/app': repo(),
      '/a/app': repo({ current: 'dev', branches: { dev: {} } }),
    };
    const client = fakeClient(repos, { fetched: 2 });
    const { result, steps } = await run(runHandOver, [item()], client);
    expect(result).toBe('finished');
    expect(steps).toEqual([
      'alpha check done: no uncommitted changes',
      'beta commit skipped: nothing to commit',
      'beta push skipped: nothing to push: origin/main has main',
      'alpha fetch done: Fetched 2 new commits.',
      'alpha switch done: Switched to main, a new local branch tracking origin/main.',
      'alpha fast-forward skipped: main is up to date',
    ]);
    expect(client.calls.find((c) => c[0] === 'checkout')[2]).toEqual({ kind: 'remote', name: 'origin/main' });
  });

  it('stops at the check when the target has two changed files, before anything on the source', async () => {
    const repos = {
      'fleet://beta/app': repo({ changed: ['x'] }),
      '/a/app': repo({ changed: ['a.txt', 'b.txt'] }),
    };
    const client = fakeClient(repos);
    const { result, steps } = await run(runHandOver, [item('wip'), item('wip')], client);
    expect(result).toBe('stopped');
    expect(steps).toEqual(['alpha check failed: 2 uncommitted files on alpha: commit or discard them there first']);
    expect(client.calls).toEqual([]);
  });

  it('commits with the trimmed message, pushes, and fast-forwards a target already on the branch', async () => {
    const repos = {
      'fleet://beta/app': repo({ changed: ['a.txt', 'b.txt'] }),
      '/a/app': repo({ branches: { main: { behind: 1 } } }),
    };
    const client = fakeClient(repos, { fetched: 1 });
    const { result, steps } = await run(runHandOver, [item('  Work in progress ')], client);
    expect(result).toBe('finished');
    expect(steps).toEqual([
      'alpha check done: no uncommitted changes',
      'beta commit done: Committed “Work in progress”.',
      'beta push done: Pushed to origin/main.',
      'alpha fetch done: Fetched 1 new commit.',
      'alpha switch skipped: already on main',
      'alpha fast-forward done: Fast-forwarded main.',
    ]);
    expect(client.calls[0]).toEqual(['stage', 'fleet://beta/app', ['a.txt', 'b.txt']]);
    expect(client.calls.find((c) => c[0] === 'push')[2]).toEqual({
      branch: 'main',
      remote: 'origin',
      remoteBranch: 'main',
      setUpstream: false,
    });
  });

  it('skips a target whose branch has diverged, and one on another branch', async () => {
    const cases = [
      { target: repo({ branches: { main: { ahead: 1, behind: 2 } } }), last: 'alpha fast-forward skipped: diverged: 1 here, 2 on origin/main' },
      { target: repo({ branches: { main: { upstream: null } } }), last: 'alpha fast-forward skipped: main tracks nothing' },
    ];
    for (const c of cases) {
      const client = fakeClient({ 'fleet://beta/app': repo(), '/a/app': c.target });
      const { result, steps } = await run(runHandOver, [item()], client);
      expect(result).toBe('finished');
      expect(steps.at(-1)).toBe(c.last);
      expect(client.calls.some((call) => call[0] === 'pull')).toBe(false);
    }
  });

  it('pushes to the configured remote and branch, slashes in either kept whole', async () => {
    const cases = [
      { remotes: ['origin'], branch: { remote: 'origin', upstream: 'origin/feature/a/b' }, remote: 'origin', remoteBranch: 'feature/a/b' },
      { remotes: ['origin', 'team/x'], branch: { remote: 'team/x', upstream: 'team/x/feature/a' }, remote: 'team/x', remoteBranch: 'feature/a' },
      { remotes: ['team', 'team/x'], branch: { remote: 'team/x', upstream: 'team/x/y' }, remote: 'team/x', remoteBranch: 'y' },
    ];
    for (const c of cases) {
      const source = repo({ current: 'topic', branches: { topic: { ...c.branch, ahead: 1 } }, remotes: c.remotes });
      const client = fakeClient({ 'fleet://beta/app': source, '/a/app': repo() });
      await run(runHandOver, [item()], client);
      expect(client.calls.find((call) => call[0] === 'push')[2]).toEqual({
        branch: 'topic',
        remote: c.remote,
        remoteBranch: c.remoteBranch,
        setUpstream: false,
      });
      expect(client.calls.find((call) => call[0] === 'checkout')[2]).toEqual({ kind: 'remote', name: c.branch.upstream });
    }
  });

  it('publishes a branch that tracks nothing to origin under its own name', async () => {
    const source = repo({ current: 'topic', branches: { topic: { upstream: null } } });
    const client = fakeClient({ 'fleet://beta/app': source, '/a/app': repo() });
    await run(runHandOver, [item()], client);
    expect(client.calls.find((call) => call[0] === 'push')[2]).toEqual({
      branch: 'topic',
      remote: 'origin',
      remoteBranch: 'topic',
      setUpstream: true,
    });
    expect(client.calls.find((call) => call[0] === 'checkout')[2]).toEqual({ kind: 'remote', name: 'origin/topic' });
  });

  it('refuses to commit a source with conflicted files or a merge in progress', async () => {
    const cases = [
      { source: repo({ conflicted: ['a.txt'] }), text: '1 conflicted file on beta: resolve them there first' },
      {
        source: repo({ conflicted: ['a.txt', 'b.txt'], merge: { source: 'topic' } }),
        text: 'a merge in progress on beta, 2 conflicted files: finish or abort it there first',
      },
      {
        source: repo({ changed: ['a.txt'], merge: { source: 'topic' } }),
        text: 'a merge in progress on beta, 0 conflicted files: finish or abort it there first',
      },
    ];
    for (const c of cases) {
      const client = fakeClient({ 'fleet://beta/app': c.source, '/a/app': repo() });
      const { result, steps } = await run(runHandOver, [item('resolved')], client);
      expect(result).toBe('stopped');
      expect(steps.at(-1)).toBe(`beta commit failed: ${c.text}`);
      expect(client.calls).toEqual([]);
    }
  });

  it('stops on changes without a message, and at push on a detached HEAD after committing', async () => {
    let client = fakeClient({ 'fleet://beta/app': repo({ changed: ['a', 'b'] }), '/a/app': repo() });
    let outcome = await run(runHandOver, [item('   ')], client);
    expect(outcome.steps.at(-1)).toBe('beta commit failed: 2 uncommitted files and no commit message');

    client = fakeClient({ 'fleet://beta/app': repo({ current: null, changed: ['a'] }), '/a/app': repo() });
    outcome = await run(runHandOver, [item('wip')], client);
    expect(outcome.result).toBe('stopped');
    expect(outcome.steps.slice(1)).toEqual([
      'beta commit done: Committed “wip”.',
      'beta push failed: a detached HEAD: check out a branch first',
    ]);
  });

  it('reports a back-end error unchanged and runs no later item', async () => {
    const repos = { 'fleet://beta/app': repo(), '/a/app': repo() };
    const client = fakeClient(repos, { fail: { fetch: 'the repository on alpha is busy' } });
    const { result, steps } = await run(runHandOver, [item(), item()], client);
    expect(result).toBe('stopped');
    expect(steps.at(-1)).toBe('alpha fetch failed: the repository on alpha is busy');
    expect(client.calls.filter((c) => c[0] === 'fetch')).toHaveLength(1);
  });
});

describe('bring up to date', () => {
  it('checks, fetches and fast-forwards whatever branch is current', async () => {
    const repos = { '/a/app': repo({ current: 'dev', branches: { dev: { behind: 3 } } }) };
    const client = fakeClient(repos);
    const { result, steps } = await run(runBringUpToDate, [{ machine: 'alpha', name: 'app', path: '/a/app' }], client);
    expect(result).toBe('finished');
    expect(steps).toEqual([
      'alpha check done: no uncommitted changes',
      'alpha fetch done: Fetched: nothing new.',
      'alpha fast-forward done: Fast-forwarded dev.',
    ]);
  });
});

describe('jobs inside a routine', () => {
  it('cancels a question at once and names it in the failure', async () => {
    const bridge = installFakeBridge({ answer_job_question: null });
    const ran = runRoutineJob(async () => {
      bridge.emit('job-event', { job_id: 'j1', event: { kind: 'question', question: { kind: 'passphrase', key_path: '/k/id' } } });
      return 'j1';
    });
    await Promise.resolve();
    await Promise.resolve();
    bridge.emit('job-event', { job_id: 'j1', event: { kind: 'failed', error: 'could not unlock the key' } });
    await expect(ran).rejects.toThrow(
      'could not unlock the key — it needs the passphrase for /k/id: run it from the repository instead',
    );
    expect(bridge.callsOf('answer_job_question')[0].args).toEqual({ jobId: 'j1', answer: { kind: 'cancel' } });
    expect(bridge.subscriptions).toEqual([]);
  });

  it('answers the final event of a job that succeeds', async () => {
    const bridge = installFakeBridge();
    const ran = runRoutineJob(async () => 'j2');
    await new Promise((resolve) => setTimeout(resolve, 0));
    bridge.emit('job-event', { job_id: 'j2', event: { kind: 'synced', message: 'Pushed 1 commit to origin/main.' } });
    expect((await ran).message).toBe('Pushed 1 commit to origin/main.');
  });
});
