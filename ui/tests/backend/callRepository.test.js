import { beforeEach, describe, expect, it } from 'vitest';
import { fleetPath, guardedCommands, parseFleetPath } from '@/backend/fleetPaths.js';
import { remoteState } from '@/backend/remoteState.js';
import { pendingCommands, takeCommands } from '@/backend/pendingCommands.js';
import { openRepository, workingChanges } from '@/backend/calls/repositoryReads.js';
import { startFetchJob, startPullJob } from '@/backend/calls/jobStarts.js';
import { createCommit, stagePaths } from '@/backend/calls/changeCalls.js';
import { callRepository } from '@/backend/callRepository.js';
import { installFakeBridge } from '../support/fakeBridge.js';

const origin = 'git@github.com:me/api.git';
const remote = fleetPath('pc1', origin);

describe('fleet paths', () => {
  it('encodes the URL but not the machine, and parses back', () => {
    expect(remote).toBe('fleet://pc1/git%40github.com%3Ame%2Fapi.git');
    expect(parseFleetPath(remote)).toEqual({ machine: 'pc1', url: origin });
    expect(parseFleetPath('fleet://pc1/')).toEqual({ machine: 'pc1', url: '' });
  });

  it.each(['fleet:///x', '/home/me/api', 'fleet://pc1', 'Fleet://pc1/x', ''])('does not take %j for a fleet path', (text) => {
    expect(parseFleetPath(text)).toBeNull();
  });

  it('guards exactly the 32 changing commands', () => {
    expect(guardedCommands.size).toBe(32);
    for (const free of ['start_fetch_job', 'start_check_job', 'start_lfs_lock_job', 'discard_unstaged', 'abort_merge']) {
      expect(guardedCommands.has(free)).toBe(false);
    }
  });
});

describe('repository calls', () => {
  let bridge;
  beforeEach(() => {
    remoteState.clear();
    pendingCommands.clear();
    bridge = installFakeBridge({
      open_repository: { path: '/r', head: 'abc', current_branch: 'main' },
      working_changes: {
        staged: [{ path: 'a' }],
        unstaged: [{ path: 'a' }, { path: 'b' }],
        conflicted: ['c'],
      },
      stage_paths: { message: 'Staged 1 file', commands: ['git add -- a'] },
      create_commit: { message: 'Committed x on main', commands: [] },
      start_pull_job: 'job-2',
      start_fetch_job: 'job-1',
      pick_repository_folder: null,
      fleet_call: ({ command }) => bridge.answers[command],
    });
    bridge.answers = {
      open_repository: { head: 'def', current_branch: 'dev' },
      working_changes: { staged: [{ path: 'a' }], unstaged: [{ path: 'a' }], conflicted: [] },
      stage_paths: { message: 'Staged', commands: ['git add -- a'] },
      start_pull_job: 'job-9',
      start_fetch_job: 'job-8',
    };
  });

  it('invokes a local repository here with the arguments unchanged', async () => {
    await openRepository('/home/me/api');
    await callRepository('pick_repository_folder');
    expect(bridge.calls).toEqual([
      { command: 'open_repository', args: { path: '/home/me/api' } },
      { command: 'pick_repository_folder', args: {} },
    ]);
  });

  it('sends a fleet path through fleet_call with the URL under the key and under path', async () => {
    await startFetchJob(remote, { sshKeyPath: null, useAgent: true });
    expect(bridge.calls[0]).toEqual({
      command: 'fleet_call',
      args: {
        machine: 'pc1',
        command: 'start_fetch_job',
        args: { repoPath: origin, path: origin, sshKeyPath: null, useAgent: true },
      },
    });
  });

  it('adds the guard to guarded commands once the remote repository was seen', async () => {
    await startPullJob(remote, 'main', null);
    expect(bridge.calls[0].args.args).not.toHaveProperty('expect');

    await openRepository(remote);
    await startPullJob(remote, 'main', null);
    expect(bridge.calls[2].args.args.expect).toEqual({ head: 'def', branch: 'dev' });

    await workingChanges(remote);
    await stagePaths(remote, ['a']);
    expect(bridge.calls[4].args.args.expect).toEqual({ head: 'def', branch: 'dev', changed: 1 });

    await startFetchJob(remote, null);
    expect(bridge.calls[5].args.args).not.toHaveProperty('expect');
  });

  it('counts distinct staged, unstaged and conflicted paths', async () => {
    bridge.answers.working_changes = { staged: [{ path: 'a' }], unstaged: [{ path: 'a' }, { path: 'b' }], conflicted: ['c'] };
    await workingChanges(remote);
    expect(remoteState.get(`pc1\n${origin}`)).toEqual({ changed: 3 });
  });

  it('rejects before sending anything when the URL part is not valid encoding', async () => {
    await expect(openRepository('fleet://pc1/%E0%A4%A')).rejects.toThrow(URIError);
    expect(bridge.calls).toEqual([]);
  });

  it('keeps the command lines of a change for its path and resolves with the message', async () => {
    expect(await stagePaths('/r', ['a'])).toBe('Staged 1 file');
    expect(await createCommit('/r', 'x', '', { name: 'Me', email: 'me@x' })).toBe('Committed x on main');
    expect(bridge.callsOf('create_commit')[0].args).toEqual({
      path: '/r',
      summary: 'x',
      description: '',
      authorName: 'Me',
      authorEmail: 'me@x',
    });
    expect(takeCommands('/r')).toEqual(['git add -- a']);
    expect(takeCommands('/r')).toEqual([]);
  });

  it('passes a rejection on unchanged', async () => {
    await expect(callRepository('no_such', { path: '/r' })).rejects.toBe('Command no_such not found');
  });
});
