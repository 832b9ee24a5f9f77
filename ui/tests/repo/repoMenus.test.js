import { describe, expect, it } from 'vitest';
import { normalizeMenu } from '@/shell/normalizeMenu.js';
import { fileIgnoreChoices, escapePattern } from '@/repo/ignoreChoices.js';
import { pushDecision, publishNote } from '@/repo/pushDecision.js';
import { branchMenu, commitMenu, fileMenu, fullPath, refMenu, remoteBranchMenu } from '@/repo/repoMenus.js';

const calls = [];
const actions = new Proxy({}, { get: (_, name) => (...args) => calls.push([name, ...args]) });

const local = (extra = {}) => ({
  isHead: false,
  upstream: 'origin/feature',
  upstreamState: 'tracked',
  ahead: 0,
  behind: 0,
  unpublished: 0,
  heldBy: [],
  worktree: null,
  ...extra,
});
const row = (name, localExtra, cells = [{ state: 'tracked', refName: `origin/${name}`, deletedOnServer: false, ahead: 0, behind: 0 }]) => ({
  name,
  local: localExtra === null ? null : local({ upstream: `origin/${name}`, ...localExtra }),
  cells,
});
const ctx = (extra = {}) => ({
  remotes: [{ name: 'origin' }],
  rows: [row('main', { isHead: true }), row('feature', {})],
  tagRows: [],
  busy: false,
  detachedAt: null,
  head: 'h'.repeat(40),
  headName: 'main',
  headBranch: 'main',
  headUnpublished: false,
  ...extra,
});

// Labels as the menu host shows them, "—" for a divider, reasons after a colon.
const labels = (items) =>
  normalizeMenu(items).map((item) => (item === 'divider' ? '—' : item.disabled ? `${item.label}: ${item.disabled}` : item.label));

describe('branch menus', () => {
  it('the checked-out branch offers no checkout, worktree or merge entries and cannot be deleted', () => {
    expect(labels(branchMenu(row('main', { isHead: true }), ctx(), actions))).toEqual([
      'Pull main',
      'Push main',
      '—',
      'Stop tracking origin/main',
      '—',
      'New branch from here…',
      'New tag here…',
      '—',
      'Copy',
      '—',
      'Rename…',
      'Delete main…: Checked out here: switch to another branch first',
      'Delete origin/main on the server…',
    ]);
  });

  it('another branch checks out, merges both ways and opens in a new worktree', () => {
    const items = labels(branchMenu(row('feature', {}), ctx(), actions));
    expect(items.slice(0, 1)).toEqual(['Check out feature']);
    expect(items).toContain('Merge main into feature');
    expect(items).toContain('Merge feature into main');
    expect(items).toContain('Open in a new worktree…');
  });

  it('with a detached HEAD no menu offers merges', () => {
    const detached = ctx({ headBranch: null, headName: 'HEAD', detachedAt: 'h'.repeat(40) });
    const all = [...labels(branchMenu(row('feature', {}), detached, actions)), ...labels(remoteBranchMenu('origin/feature', detached, actions))];
    expect(all.filter((l) => l.startsWith('Merge'))).toEqual([]);
  });

  it('a remote-only row gets the remote branch menu of its remote-tracking name', () => {
    const remoteOnly = row('topic', null, [{ state: 'present', refName: 'origin/topic', deletedOnServer: false }]);
    expect(labels(branchMenu(remoteOnly, ctx(), actions))).toEqual([
      'Check out as a local branch',
      '—',
      'New branch from here…',
      'Track it from a local branch…',
      'Merge origin/topic into main',
      '—',
      'Check origin',
      '—',
      'Copy',
      '—',
      'Delete origin/topic on the server…',
    ]);
    const copy = normalizeMenu(remoteBranchMenu('origin/topic', ctx(), actions)).find((i) => i.label === 'Copy');
    calls.length = 0;
    copy.children[0].run();
    expect(calls).toEqual([['copy', 'topic', 'branch name']]);
  });

  it('a branch whose remote was removed publishes, and its pull says why not', () => {
    const items = labels(branchMenu(row('lost', { upstream: 'old/lost', upstreamState: 'remote_missing' }, []), ctx(), actions));
    expect(items).toContain('Pull lost: lost tracks nothing: Push publishes it');
    expect(items).toContain('Publish lost…');
    expect(items).toContain('Stop tracking old/lost');
  });

  it('network entries say a job is running while busy', () => {
    const items = labels(branchMenu(row('feature', {}), ctx({ busy: true }), actions));
    expect(items).toContain('Pull feature: A job is running for this repository');
    expect(items).toContain('Push feature: A job is running for this repository');
  });

  it('a local ref with no row gives an empty menu', () => {
    expect(refMenu({ name: 'nowhere', kind: 'local' }, ctx(), actions)).toEqual([]);
  });
});

describe('commit menu', () => {
  const commit = (id, parents = ['p']) => ({ id, shortId: id.slice(0, 7), summary: 'S', parents, refs: [] });

  it('offers to cancel an unpublished HEAD commit and nothing that resets or picks onto itself', () => {
    const items = labels(commitMenu(commit('h'.repeat(40)), ctx({ headUnpublished: true }), actions));
    expect(items[0]).toBe('Cancel this commit');
    expect(items.some((l) => l.startsWith('Cherry-pick') || l.startsWith('Reset'))).toBe(false);
  });

  it('the detached HEAD commit offers no checkout; a merge commit cannot be cherry-picked', () => {
    const detached = ctx({ detachedAt: 'm'.repeat(40), head: 'm'.repeat(40), headName: 'HEAD', headBranch: null });
    expect(labels(commitMenu(commit('m'.repeat(40)), detached, actions))).not.toContain('Check out this commit (detached)');
    const merge = labels(commitMenu(commit('x'.repeat(40), ['a', 'b']), ctx(), actions));
    expect(merge).toContain(
      "Cherry-pick into main: A merge commit: that needs choosing which parent to compare with, which isn't supported yet",
    );
  });
});

describe('file menu and ignore choices', () => {
  it('offers the file, its extension and its folder, escaped so that only that name matches', () => {
    expect(fileIgnoreChoices('src/app/main.rs').map((c) => c.pattern)).toEqual(['/src/app/main.rs', '*.rs', '/src/app/']);
    expect(fileIgnoreChoices('.gitignore').map((c) => c.pattern)).toEqual(['/.gitignore']);
    const cases = [
      ['[draft].txt', '/\\[draft].txt'],
      ['a*b.txt', '/a\\*b.txt'],
      ['what?.md', '/what\\?.md'],
      ['back\\slash', '/back\\\\slash'],
      ['trailing  ', '/trailing\\ \\ '],
    ];
    for (const [name, pattern] of cases) expect(fileIgnoreChoices(name)[0].pattern).toBe(pattern);
    expect(fileIgnoreChoices('[draft].txt')[0].label).toBe('This file (/[draft].txt)');
    expect(escapePattern('plain')).toBe('plain');
  });

  it('writes the full path with the repository folder\'s own separator', () => {
    expect(fullPath('C:\\work\\repo', 'src/a.txt')).toBe('C:\\work\\repo\\src\\a.txt');
    expect(fullPath('/work/repo/', 'src/a.txt')).toBe('/work/repo/src/a.txt');
  });

  it('a new unstaged file offers stage, open, copy, discard and ignore; a deleted one cannot be opened', () => {
    expect(labels(fileMenu({ path: 'n.txt', status: 'added', staged: false }, '/r', actions))).toEqual([
      'Stage',
      '—',
      'Open',
      'Show in folder',
      '—',
      'Copy',
      '—',
      'Discard changes…',
      '—',
      'Ignore',
    ]);
    const deleted = labels(fileMenu({ path: 'gone.txt', status: 'deleted' }, '/r', actions));
    expect(deleted.slice(0, 2)).toEqual(['Open: Deleted: nothing in the folder to open', 'Show in folder: Deleted: nothing in the folder to open']);
  });
});

describe('push decision and publish note', () => {
  const remotes = [{ name: 'origin' }];
  it('decides by the first rule that holds', () => {
    const cases = [
      [row('b', { ahead: 2 }), { kind: 'push', remote: 'origin', remoteBranch: 'b' }],
      [row('b', { behind: 3 }), { kind: 'nothing', note: "Nothing to push: origin/b already has b. It's 3 commits behind: Pull brings them." }],
      [
        row('b', { ahead: 1, behind: 1 }),
        { kind: 'refuse', error: "Can't push: b and origin/b have diverged (1 here, 1 there). That needs a merge first, which isn't built yet." },
      ],
      [row('b', { upstream: null, upstreamState: 'none' }), { kind: 'publish' }],
      [row('b', null), { kind: 'refuse', error: "b isn't a branch here: check it out first." }],
    ];
    for (const [branch, decision] of cases) expect(pushDecision(branch, remotes)).toEqual(decision);
    const gone = pushDecision(row('b', { upstreamState: 'gone' }), remotes);
    expect(gone).toMatchObject({ kind: 'recreate', remote: 'origin', remoteBranch: 'b' });
  });

  it('publishing onto a namesake that is behind offers to track and push', () => {
    const topic = row('topic', { upstream: null, upstreamState: 'none', unpublished: 0 }, [
      { state: 'namesake', refName: 'origin/topic', deletedOnServer: false, ahead: 2, behind: 0 },
    ]);
    expect(publishNote(topic, remotes, ['origin/topic'], 'origin', ' topic ')).toEqual({
      note: 'origin/topic exists, and topic is 2 commits ahead of it: the same branch, not tracked yet.',
      pushLabel: 'Track and push 2 commits',
      trackLabel: null,
    });
    expect(publishNote(topic, remotes, ['origin/other'], 'origin', 'other').note).toBe(
      "origin/other already exists and isn't topic's namesake: choose another name.",
    );
    const fresh = row('new', { upstream: null, upstreamState: 'none', unpublished: 1 }, [{ state: 'none' }]);
    expect(publishNote(fresh, remotes, [], 'origin', 'new')).toEqual({
      note: "Creates origin/new on the server with 1 commit it doesn't have yet, and new tracks it.",
      pushLabel: 'Publish to origin',
      trackLabel: null,
    });
    expect(publishNote(fresh, remotes, [], 'origin', '  ').note).toBe('Name the branch on the server.');
  });
});
