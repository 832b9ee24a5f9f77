import { describe, expect, test } from 'vitest';
import * as c from '@/repo/confirmations.js';

const id = 'abcdef1234567890abcdef1234567890abcdef12';

describe('reset', () => {
  test('hard, two unique commits and three changed files', () => {
    const changes = { staged: [{ path: 'a.txt' }, { path: 'b.txt' }], unstaged: [{ path: 'a.txt' }, { path: 'c.txt' }] };
    const q = c.resetConfirmation({ branch: 'main', leaving: 2, unique: 2, changedFiles: 3 }, id, 'hard', changes);
    expect(q.title).toBe('Reset main to abcdef1 (hard)');
    expect(q.lines).toEqual([
      "Moves main to abcdef1. 2 commits leave main — all of them on no other branch, tag or remote, reachable afterwards only by id; their changes are discarded, and so are your 3 uncommitted changes. This can't be undone.",
    ]);
    expect(q.files).toEqual(['a.txt', 'b.txt', 'c.txt']);
    expect(q.action).toBe('Reset (hard)');
  });

  test.each([
    [{ branch: 'main', leaving: 0, unique: 0, changedFiles: 0 }, 'soft', 'Moves main to abcdef1. No commit leaves main; their changes stay, staged.'],
    [{ branch: null, leaving: 1, unique: 1, changedFiles: 0 }, 'mixed', 'Moves HEAD to abcdef1. 1 commit leaves HEAD — it is on no other branch, tag or remote, reachable afterwards only by id; their changes stay in your files, unstaged.'],
    [{ branch: 'dev', leaving: 1200, unique: 3, changedFiles: 1 }, 'hard', "Moves dev to abcdef1. 999+ commits leave dev — 3 of them on no other branch, tag or remote, reachable afterwards only by id; their changes are discarded, and so are your 1 uncommitted change. This can't be undone."],
  ])('%o %s', (preview, mode, line) => {
    expect(c.resetConfirmation(preview, id, mode, { staged: [], unstaged: [] }).lines).toEqual([line]);
  });
});

describe('stash and retry', () => {
  test('a refused checkout, named after its target', () => {
    const q = c.stashRetry('switch', c.checkoutName({ kind: 'branch', name: 'feature' }), 'your local changes would be overwritten by the checkout: a.txt — commit them first');
    expect(q.title).toBe('Stash and switch to feature?');
    expect(q.lines[0]).toBe('your local changes would be overwritten by the checkout: a.txt.');
    expect(q.message).toBe('Before switching to feature');
    expect(q.action).toBe('Stash and switch');
  });

  test.each([
    [{ kind: 'commit', id: 'refs/tags/v1.0' }, 'v1.0'],
    [{ kind: 'commit', id }, 'abcdef1'],
    [{ kind: 'remote', name: 'origin/dev' }, 'origin/dev'],
  ])('checkout name of %o', (target, name) => expect(c.checkoutName(target)).toBe(name));
});

describe('discard and drops', () => {
  test('a file both staged and unstaged is listed once, with its unstaged status', () => {
    const changes = { staged: [{ path: 'a', status: 'modified' }, { path: 'n', status: 'added' }], unstaged: [{ path: 'a', status: 'deleted' }] };
    const q = c.discardConfirmation(changes, null, false);
    expect(q.title).toBe('Discard 2 changed files');
    expect(q.files).toEqual(['a', 'n (new: deleted)']);
    expect(c.discardConfirmation(changes, ['a'], false).title).toBe('Discard changes to a');
    expect(c.discardConfirmation({ staged: [], unstaged: [] }, null, true)).toBeNull();
  });

  test('two stashes are listed by index and message', () => {
    const q = c.dropStashes([
      { index: 0, message: 'one' },
      { index: 2, message: 'two' },
    ]);
    expect(q.title).toBe('Drop 2 stashes');
    expect(q.files).toEqual(['stash@{0}: one', 'stash@{2}: two']);
  });
});

describe('on the server and forced unlocks', () => {
  test.each([
    ['branch', true, 'Your local branch feature stays.'],
    ['branch', false, 'Nothing here changes but its remote-tracking ref.'],
    ['tag', true, 'Your tag feature here stays.'],
  ])('deleting %s feature (local %s) says what stays', (kind, hasLocal, stays) => {
    const q = c.deleteOnServer('origin', kind, 'feature', hasLocal);
    expect(q.title).toBe(`Delete ${kind} feature on origin`);
    expect(q.lines).toEqual([`Deletes ${kind} feature on origin, for everyone who uses that remote.`, stays]);
    expect(q.action).toBe('Delete on the server');
  });

  test('a forced unlock names the owner, or someone else', () => {
    const q = c.forceUnlock('art/logo.psd', 'bob');
    expect(q.title).toBe('Unlock art/logo.psd');
    expect(q.lines[0]).toBe("bob holds this lock. Forcing it releases it for everyone: if they're still working on the file, their changes may clash with someone else's.");
    expect(q.lines[1]).toBe('Better: ask them to unlock it.');
    expect(c.forceUnlock('a.bin', null).lines[0]).toMatch(/^someone else holds this lock\./);
  });
});
