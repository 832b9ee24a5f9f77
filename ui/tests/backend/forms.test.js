import { describe, expect, it } from 'vitest';
import { toLibrary } from '@/backend/forms/library.js';
import { toFileChange, toRepoStatus, toSnapshot, toWorkingChanges } from '@/backend/forms/repository.js';
import { toJobEvent, toJobQuestion } from '@/backend/forms/jobs.js';
import { toAgentAccess, toAgentStatus } from '@/backend/forms/agents.js';
import { toLogEntry } from '@/backend/forms/app.js';
import { toFleetGrid } from '@/backend/forms/fleet.js';

describe('library conversion', () => {
  it('copies every record under camel-case keys with the defaults of absent fields', () => {
    const library = toLibrary({
      profiles: [{ id: 'p1', name: 'Work', color: '#89b4fa', ssh_key_path: '/k', use_agent: true }],
      projects: [{ id: 'j1', profile_id: 'p1', name: 'Api' }],
      repos: [{ id: 'r1', profile_id: 'p1', project_id: 'j1', name: 'api', path: '/src/api', use_agent: false }],
    });
    expect(library).toEqual({
      profiles: [
        {
          id: 'p1',
          name: 'Work',
          color: '#89b4fa',
          sshKeyPath: '/k',
          useAgent: true,
          authorName: null,
          authorEmail: null,
          alwaysMergeCommit: false,
          git: {},
        },
      ],
      projects: [
        { id: 'j1', profileId: 'p1', name: 'Api', sshKeyPath: null, useAgent: null, alwaysMergeCommit: null, git: {} },
      ],
      repos: [
        {
          id: 'r1',
          profileId: 'p1',
          projectId: 'j1',
          name: 'api',
          path: '/src/api',
          sshKeyPath: null,
          useAgent: false,
          alwaysMergeCommit: null,
          git: {},
        },
      ],
      git: {},
    });
  });
});

describe('repository conversions', () => {
  it('turns a snapshot into the front-end form, keeping a branch row without a local side', () => {
    const snapshot = toSnapshot({
      path: '/r',
      current_branch: 'main',
      head: 'abc',
      detached: false,
      branches: [{ name: 'main', is_head: true, upstream: 'origin/main', ahead: 1, behind: 0 }],
      remote_branches: ['origin/main'],
      tags: [],
      remotes: [{ name: 'origin', default_branch: 'main', checked_at: 5 }],
      worktrees: [{ name: 'r', path: '/r', is_main: true, is_current: true, branch: 'main', head: 'abc', changed_files: 2 }],
      tag_rows: [{ name: 'v1', commit: 'abc', cells: [{ state: 'same', server_commit: 'abc' }] }],
      rows: [
        { name: 'gone', cells: [{ state: 'only_server', ref_name: 'origin/gone', deleted_on_server: false }] },
        { name: 'main', local: { is_head: true, upstream_state: 'tracking', held_by: null }, cells: [] },
      ],
    });
    expect(snapshot.currentBranch).toBe('main');
    expect(snapshot.branches[0]).toEqual({ name: 'main', isHead: true, upstream: 'origin/main', ahead: 1, behind: 0 });
    expect(snapshot.remotes[0]).toEqual({ name: 'origin', defaultBranch: 'main', checkedAt: 5 });
    expect(snapshot.worktrees[0]).toMatchObject({ isMain: true, isCurrent: true, changedFiles: 2 });
    expect(snapshot.tagRows[0].cells[0]).toEqual({ state: 'same', serverCommit: 'abc' });
    expect(snapshot.rows[0]).not.toHaveProperty('local');
    expect(snapshot.rows[0].cells[0]).toMatchObject({ refName: 'origin/gone', deletedOnServer: false });
    expect(snapshot.rows[1].local).toMatchObject({ isHead: true, upstreamState: 'tracking', heldBy: null });
  });

  it('defaults a file change to no submodule and a status to no upstream and no submodules out', () => {
    expect(toFileChange({ path: 'a', status: 'M', additions: 1, deletions: 0 }).submodule).toBe(false);
    const status = toRepoStatus({ current_branch: 'main', changed_files: 0, ahead: 0, behind: 0 });
    expect(status).toMatchObject({ upstream: null, submodulesOut: 0, worktrees: [] });
  });

  it('reads working changes with no merge as null', () => {
    const changes = toWorkingChanges({ staged: [], unstaged: [{ path: 'x', old_path: 'y' }], conflicted: ['c'] });
    expect(changes).toEqual({
      staged: [],
      unstaged: [{ path: 'x', oldPath: 'y', status: undefined, additions: undefined, deletions: undefined, submodule: false }],
      conflicted: ['c'],
      merge: null,
    });
  });
});

describe('job event conversion', () => {
  const snapshot = { path: '/r', branches: [] };
  const cases = [
    [{ kind: 'progress', message: 'Fetching…' }, { kind: 'progress', message: 'Fetching…' }],
    [
      { kind: 'done', snapshot, summary: { new_commits: 2, updated_refs: ['main'], new_refs: [], deleted_refs: [] } },
      { kind: 'done', summary: { newCommits: 2, updatedRefs: ['main'], newRefs: [], deletedRefs: [] }, commands: [] },
    ],
    [{ kind: 'checked', snapshot: null, failures: [] }, { kind: 'checked', failures: [], commands: [] }],
    [{ kind: 'synced', message: 'Pulled', commands: ['git pull'] }, { kind: 'synced', message: 'Pulled', commands: ['git pull'] }],
    [{ kind: 'cloned', path: '/n', message: 'Cloned' }, { kind: 'cloned', path: '/n', message: 'Cloned', commands: [] }],
    [{ kind: 'failed', error: 'no route' }, { kind: 'failed', error: 'no route' }],
  ];
  it.each(cases)('converts %j', (event, expected) => {
    const form = toJobEvent(event);
    expect(form).toMatchObject(expected);
    if (event.snapshot) expect(form.snapshot.path).toBe('/r');
    else expect(form).not.toHaveProperty('snapshot');
  });

  it('reads a host-key question by its situation', () => {
    const base = { kind: 'trust_host', host: 'h', key_type: 'ssh-ed25519', fingerprint: 'f', confirmation: { state: 'off' } };
    const key = { kind: 'ssh-rsa', fingerprint: 'o', trusted_at: 1, how: { by: 'you' }, last_seen: 2 };
    expect(toJobQuestion({ kind: 'passphrase', key_path: '/k' })).toEqual({ kind: 'passphrase', keyPath: '/k' });
    expect(toJobQuestion({ ...base, situation: 'new_type', trusted: [key] }).trusted[0]).toEqual({
      kind: 'ssh-rsa',
      fingerprint: 'o',
      trustedAt: 1,
      how: { by: 'you' },
      lastSeen: 2,
    });
    const changed = toJobQuestion({ ...base, situation: 'changed', old: key, was_replaced: true });
    expect(changed).toMatchObject({ situation: 'changed', wasReplaced: true, keyType: 'ssh-ed25519' });
    expect(toJobQuestion({ ...base, situation: 'odd' }).situation).toBe('new_host');
  });
});

describe('agent, activity and fleet conversions', () => {
  it('fills absent agent access records and sessions', () => {
    const access = toAgentAccess({ sessions: { s1: { label: 'claude', first_seen: 1, last_seen: 2 } } });
    expect(access).toEqual({
      morvik: {},
      profiles: {},
      projects: {},
      repos: {},
      sessions: { s1: { label: 'claude', folder: null, firstSeen: 1, lastSeen: 2, repos: {} } },
    });
    const status = toAgentStatus({ enabled: true, connected: false, open: 1, push_unasked: 2 });
    expect(status).toMatchObject({ agents: [], counts: { open: 1, pushUnasked: 2 } });
  });

  it('defaults a log entry to no commands and no agent', () => {
    expect(toLogEntry({ id: 7, time: 1, repo_id: 'r', repo: 'api', kind: 'info', text: 't' })).toEqual({
      id: 7,
      time: 1,
      repoId: 'r',
      repo: 'api',
      kind: 'info',
      text: 't',
      commands: [],
      agent: false,
      agentName: null,
      agentId: null,
    });
  });

  it('renames the grid reports repository id', () => {
    expect(toFleetGrid({ here: 'pc1', reports: [{ repo_id: 'x', head: 'h' }] })).toEqual({
      here: 'pc1',
      reports: [{ repoId: 'x', head: 'h' }],
    });
  });
});
