import { describe, expect, it } from 'vitest';
import { attentionReasons, effectiveScope, scopeTitle, shownTree, treeRepos } from '@/library/libraryScope.js';
import { pickSelection, pickSummary } from '@/display/pickSelection.js';
import { pullAllRow, pullResult } from '@/library/pullAllRows.js';
import { treeStatus, ownKeyChip, profileAvatarLetter, worktreeName } from '@/library/treeStatus.js';
import { mayTake } from '@/library/useLibraryDrag.js';
import { defaultChoice, inChoices } from '@/library/useAddRepository.js';
import { libraryTree } from '@/stores/libraryTree.js';

const idle = { status: null, statusError: null, fetching: false, checking: false, syncing: false, progress: null, lastFetch: null, lastSync: null };
const status = (fields = {}) => ({
  currentBranch: 'main',
  upstream: 'origin/main',
  changedFiles: 0,
  ahead: 0,
  behind: 0,
  unpushedBranches: 0,
  submodulesOut: 0,
  lastActivity: null,
  worktrees: [],
  ...fields,
});
const repo = (id, profileId, projectId = null, name = id) => ({ id, profileId, projectId, name, path: `/src/${name}`, sshKeyPath: null, useAgent: null });

const library = {
  profiles: [
    { id: 'p1', name: 'Work', color: '#89b4fa', sshKeyPath: null, useAgent: true },
    { id: 'p2', name: 'Home', color: '#a6e3a1', sshKeyPath: null, useAgent: false },
  ],
  projects: [{ id: 'j1', profileId: 'p1', name: 'Platform', sshKeyPath: null, useAgent: null }],
  repos: [repo('api', 'p1', 'j1'), repo('web', 'p1'), repo('dots', 'p2')],
  git: {},
};
const tree = libraryTree(library);

describe('library scope, attention and search', () => {
  const states = {
    api: { ...idle, status: status({ changedFiles: 1, ahead: 2, behind: 1, unpushedBranches: 1, submodulesOut: 3 }) },
    web: { ...idle, statusError: 'could not open /src/web', lastFetch: { at: 1, summary: null, error: 'timed out' } },
    dots: { ...idle, status: status({ currentBranch: null }) },
  };
  const stateOf = (id) => states[id] ?? idle;

  it('words the attention reasons in order, singular and plural', () => {
    expect(attentionReasons(states.api)).toEqual([
      '1 uncommitted change',
      '2 commits to push',
      '1 commit to pull',
      '1 branch with unpushed commits',
      '3 submodules out of sync',
    ]);
    expect(attentionReasons(states.web)).toEqual(['unreadable: could not open /src/web', 'last fetch failed: timed out']);
    expect(attentionReasons(states.dots)).toEqual([]);
  });

  it('filters by scope and search; a stored scope of a deleted node is "all"', () => {
    const names = (t) => treeRepos(t).map((r) => r.id);
    expect(names(shownTree(tree, { kind: 'attention' }, '', stateOf))).toEqual(['api', 'web']);
    expect(shownTree(tree, { kind: 'attention' }, '', stateOf).map((n) => n.profile.id)).toEqual(['p1']);
    // The branch matches; a detached repository matches on name and path only.
    expect(names(shownTree(tree, { kind: 'all' }, ' MAIN ', stateOf))).toEqual(['api']);
    expect(names(shownTree(tree, { kind: 'all' }, 'src/dots', stateOf))).toEqual(['dots']);
    const project = shownTree(tree, { kind: 'project', id: 'j1' }, '', stateOf);
    expect(project.map((n) => [n.profile.id, n.projects.length, n.repos.length])).toEqual([['p1', 1, 0]]);
    expect(effectiveScope({ kind: 'project', id: 'gone' }, library)).toEqual({ kind: 'all' });
    expect(scopeTitle({ kind: 'project', id: 'j1' }, library)).toBe('Work › Platform');
    // Without filtering, empty profiles and projects stay.
    const empty = libraryTree({ ...library, repos: [] });
    expect(shownTree(empty, { kind: 'all' }, '', stateOf)).toHaveLength(2);
    expect(shownTree(empty, { kind: 'all' }, 'x', stateOf)).toEqual([]);
  });
});

describe('tree status', () => {
  it('gives a header over two repositories a changes badge of 1 in the singular', () => {
    const states = { a: { ...idle, status: status({ changedFiles: 3 }) }, b: { ...idle, status: status() } };
    const { badges } = treeStatus([repo('a', 'p1'), repo('b', 'p1')], (id) => states[id], false);
    expect(badges).toEqual([
      { key: 'changes', icon: 'pencil', text: '1', tone: 'changes', title: '1 repository with uncommitted changes' },
    ]);
    const single = treeStatus([repo('a', 'p1')], (id) => states[id], true).badges[0];
    expect([single.text, single.title]).toEqual(['3', '3 uncommitted changes']);
  });

  it('shows "up to date · 1 failed" in the bad tone over three fetches with one failure', () => {
    const summary = { newCommits: 0, newRefs: [], updatedRefs: [] };
    const states = {
      a: { ...idle, lastFetch: { at: 1, summary, error: null } },
      b: { ...idle, lastFetch: { at: 1, summary, error: null } },
      c: { ...idle, lastFetch: { at: 1, summary: null, error: 'refused' } },
    };
    const repos = ['a', 'b', 'c'].map((id) => repo(id, 'p1'));
    expect(treeStatus(repos, (id) => states[id], false).badges[0]).toMatchObject({
      text: 'up to date · 1 failed',
      tone: 'bad',
      title: 'c: refused',
    });
    expect(treeStatus([repos[2]], (id) => states[id], true).badges[0].text).toBe('fetch failed');
    const news = { ...idle, lastFetch: { at: 1, summary: { newCommits: 1, newRefs: ['origin/x'], updatedRefs: ['origin/main'] }, error: null } };
    expect(treeStatus([repos[0]], () => news, true).badges[0]).toMatchObject({
      text: '+1 new commit',
      tone: 'news',
      title: 'new origin/x\nmoved origin/main',
    });
    const fetching = { ...idle, fetching: true, progress: 'Receiving 3/9' };
    expect(treeStatus(repos, () => fetching, false).badges[0]).toMatchObject({ text: ' fetching 3…', title: 'Receiving 3/9' });
  });

  it('names chips, avatars and worktrees', () => {
    expect(ownKeyChip({ sshKeyPath: null, useAgent: false })).toEqual({ text: 'own key', title: 'Uses no key' });
    expect(ownKeyChip({ sshKeyPath: null, useAgent: true }).text).toBe('agent');
    expect(ownKeyChip({ sshKeyPath: null, useAgent: null })).toBe(null);
    expect([profileAvatarLetter('  émile'), profileAvatarLetter(' ')]).toEqual(['É', '?']);
    expect([worktreeName('/src/api-wt/'), worktreeName('C:\\src\\fix')]).toEqual(['api-wt', 'fix']);
  });
});

describe('dragging', () => {
  const zones = {
    p1: { key: 'p1', profileId: 'p1', projectId: null },
    p2: { key: 'p2', profileId: 'p2', projectId: null },
    j1: { key: 'j1', profileId: 'p1', projectId: 'j1' },
  };
  it('offers only zones that would move the item', () => {
    const loose = { kind: 'repo', repo: repo('web', 'p1') };
    const inProject = { kind: 'repo', repo: repo('api', 'p1', 'j1') };
    const project = { kind: 'project', project: library.projects[0] };
    const cases = [
      [loose, 'p1', false],
      [loose, 'j1', true],
      [loose, 'p2', true],
      [inProject, 'j1', false],
      [inProject, 'p1', true],
      [project, 'p1', false],
      [project, 'j1', false],
      [project, 'p2', true],
    ];
    for (const [item, zone, expected] of cases) expect([item.kind, zone, mayTake(item, zones[zone])]).toEqual([item.kind, zone, expected]);
  });
});

describe('pull all rows', () => {
  it('refuses a diverged repository and words the pickable notes', () => {
    const diverged = pullAllRow(repo('a', 'p1'), { ...idle, status: status({ ahead: 2, behind: 3 }) });
    expect(diverged).toMatchObject({ pickable: false, note: 'diverged from origin/main (2 here, 3 there): needs a merge' });
    const cases = [
      [{ ...idle, syncing: true, status: status() }, 'busy: a fetch, push or pull is running'],
      [idle, "couldn't be read"],
      [{ ...idle, status: status({ currentBranch: null }) }, 'detached HEAD: no branch to pull'],
      [{ ...idle, status: status({ upstream: null }) }, "main doesn't track anything"],
      [{ ...idle, status: status({ behind: 4, changedFiles: 1 }) }, 'main: 4 behind origin/main; 1 uncommitted file, kept unless the pull would overwrite them'],
      [{ ...idle, status: status({ ahead: 1, changedFiles: 2 }) }, 'main: 1 ahead of origin/main; 2 uncommitted files, kept unless the pull would overwrite them'],
      [{ ...idle, status: status() }, 'main: up to date with origin/main as last fetched'],
    ];
    for (const [state, note] of cases) expect(pullAllRow(repo('a', 'p1'), state).note).toBe(note);
    expect(pickSummary([diverged], (row) => row.pickable)).toEqual({ count: 0, all: false, some: false });
  });

  it('shows a result from the last sync after the start, else a wait', () => {
    const synced = { ...idle, lastSync: { at: 10, message: 'Already up to date.', error: null } };
    expect(pullResult(synced, 5, false)).toEqual({ text: 'Already up to date.', tone: 'info' });
    expect(pullResult(synced, 11, true).text).toBe('Waiting for the answer below…');
    expect(pullResult({ ...idle, progress: 'Fetching origin' }, 11, false).text).toBe('Fetching origin');
    expect(pullResult({ ...idle, lastSync: { at: 12, message: null, error: 'conflict' } }, 11, false)).toEqual({ text: 'conflict', tone: 'error' });
  });
});

describe('picking', () => {
  it('ranges with Shift from the anchor, toggles with Ctrl in list order, else picks one', () => {
    const keys = ['a', 'b', 'c', 'd'];
    expect(pickSelection(keys, { keys: ['b'], anchor: 'b' }, 'd', { shift: true })).toEqual({ keys: ['b', 'c', 'd'], anchor: 'b' });
    expect(pickSelection(keys, { keys: ['c'], anchor: 'c' }, 'a', { toggle: true })).toEqual({ keys: ['a', 'c'], anchor: 'a' });
    expect(pickSelection(keys, { keys: ['a', 'c'], anchor: 'a' }, 'c', { toggle: true })).toEqual({ keys: ['a'], anchor: 'c' });
    expect(pickSelection(keys, { keys: ['c'], anchor: 'gone' }, 'a', { shift: true })).toEqual({ keys: ['a'], anchor: 'a' });
  });

  it('counts the picked items: all, some or none', () => {
    const keys = ['a', 'b', 'c', 'd'];
    expect(pickSummary(keys, (k) => k !== 'a')).toEqual({ count: 3, all: false, some: true });
    expect(pickSummary(keys, () => true)).toEqual({ count: 4, all: true, some: false });
    expect(pickSummary([], () => true)).toEqual({ count: 0, all: false, some: false });
  });
});

describe('add repository', () => {
  it('offers each profile then its projects, and picks the default "In"', () => {
    expect(inChoices(library).map((c) => [c.value, c.label])).toEqual([
      ['p1|', 'Work'],
      ['p1|j1', 'Work › Platform'],
      ['p2|', 'Home'],
    ]);
    expect(defaultChoice(library, { kind: 'all' })).toBe('p1|');
    expect(defaultChoice(library, { kind: 'project', id: 'j1' })).toBe('p1|j1');
    expect(defaultChoice(library, { kind: 'project', id: 'j1' }, library.profiles[1])).toBe('p2|');
    expect(defaultChoice(library, { kind: 'profile', id: 'p2' })).toBe('p2|');
    expect(defaultChoice({ ...library, profiles: [] }, { kind: 'all' })).toBe('');
  });
});
