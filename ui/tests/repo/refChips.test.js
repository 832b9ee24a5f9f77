import { describe, expect, it } from 'vitest';
import { buildChips, contextText, makeChipContext, splitRemoteRef } from '@/repo/refChips.js';

const remotes = [
  { name: 'origin', checkedAt: null },
  { name: 'upstream', checkedAt: null },
];
const context = (extra = {}) => makeChipContext({ remotes, tagRows: [], branchRows: [], currentBranch: 'main', ...extra });

describe('splitRemoteRef', () => {
  it('takes the longest configured remote, else the part before the first slash', () => {
    const withNested = [{ name: 'origin' }, { name: 'origin/feature' }];
    expect(splitRemoteRef('origin/feature/x', withNested)).toEqual({ remote: 'origin/feature', index: 1, branch: 'x' });
    expect(splitRemoteRef('origin/feature/x', [{ name: 'origin' }])).toEqual({ remote: 'origin', index: 0, branch: 'feature/x' });
    expect(splitRemoteRef('gone/main', remotes)).toEqual({ remote: 'gone', index: -1, branch: 'main' });
  });
});

describe('buildChips', () => {
  it('joins main, origin/main and upstream/main into one chip with two remote marks in remote order', () => {
    const refs = [
      { name: 'upstream/main', kind: 'remote' },
      { name: 'main', kind: 'local' },
      { name: 'origin/main', kind: 'remote' },
    ];
    const [chip, ...rest] = buildChips(refs, context());
    expect(rest).toEqual([]);
    expect(chip).toMatchObject({ key: 'b:main', name: 'main', local: true, head: true, primary: 'main' });
    expect(chip.refs).toEqual(['main', 'origin/main', 'upstream/main']);
    expect(chip.remotes.map((m) => [m.remote, m.index])).toEqual([
      ['origin', 0],
      ['upstream', 1],
    ]);
    expect(chip.target).toEqual({ kind: 'branch', name: 'main' });
    expect(chip.title).toBe('main here: on this machine, checked out; origin/main; upstream/main. Double-click to switch to it.');
  });

  it('orders the checked-out branch, then local ones, then remote-only ones, then tags', () => {
    const refs = [
      { name: 'v1', kind: 'tag' },
      { name: 'origin/topic', kind: 'remote' },
      { name: 'feature', kind: 'local' },
      { name: 'main', kind: 'local' },
    ];
    const chips = buildChips(refs, context());
    expect(chips.map((c) => c.key)).toEqual(['b:main', 'b:feature', 'b:topic', 't:v1']);
    expect(chips[2]).toMatchObject({ local: false, primary: 'origin/topic', target: { kind: 'remote', name: 'origin/topic' } });
    expect(chips[2].title).toBe('topic here: origin/topic. Double-click to check it out.');
    expect(chips[3].target).toEqual({ kind: 'commit', id: 'refs/tags/v1' });
  });

  it('marks a remote ref the last check found deleted, and titles a tag by its state on each remote', () => {
    const branchRows = [{ name: 'old', cells: [{ refName: 'origin/old', deletedOnServer: true }] }];
    const tagRows = [{ name: 'v1', cells: [{ state: 'same' }, { state: 'different', serverCommit: 'abcdef123456' }] }];
    const chips = buildChips(
      [
        { name: 'origin/old', kind: 'remote' },
        { name: 'v1', kind: 'tag' },
      ],
      context({ branchRows, tagRows }),
    );
    expect(chips[0].remotes[0].deleted).toBe(true);
    expect(chips[0].title).toBe('old here: origin/old: deleted on the server (never checked). Double-click to check it out.');
    expect(chips[1].tagRemotes.map((m) => m.state)).toEqual(['same', 'different']);
    expect(chips[1].title).toBe(
      'Tag v1. origin: has v1 (never checked). upstream: has a tag v1 on another commit, abcdef1 (never checked). Pushing would be refused. Double-click to check it out (detached).',
    );
  });
});

describe('contextText', () => {
  it('says where a commit lies, one line each', () => {
    const text = contextText({
      onLineOf: [{ name: 'main', kind: 'local' }],
      merged: [{ merge: 'm', shortId: 'abc1234', summary: 'Merge topic', into: [{ name: 'main' }, { name: 'origin/main' }] }],
      containedIn: [],
    });
    expect(text).toBe('On the first-parent line of: main\nMerged into main, origin/main by abc1234 "Merge topic"\nOn no branch');
  });
});
