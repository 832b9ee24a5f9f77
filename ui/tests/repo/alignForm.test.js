import { describe, expect, test } from 'vitest';
import { fromAlignPlan } from '@/backend/forms/jobs.js';
import * as a from '@/repo/alignForm.js';

const id = (c) => c.repeat(40);
const [A1, C1, C2, Z1, Z2, D1, D2] = ['a', 'c', 'e', '1', '2', 'd', 'f'].map(id);

// libs ⊃ libs/core ⊃ libs/core/zlib; docs checked out away from its recorded commit; tools not set up.
const submodules = [
  { path: 'libs', depth: 1, recorded: A1, checkedOut: A1, state: 'in_sync' },
  { path: 'libs/core', depth: 2, recorded: C1, checkedOut: C1, state: 'in_sync' },
  { path: 'libs/core/zlib', depth: 3, recorded: Z1, checkedOut: Z1, state: 'in_sync' },
  { path: 'docs', depth: 1, recorded: D1, checkedOut: D2, state: 'moved' },
  { path: 'tools', depth: 1, recorded: null, checkedOut: null, state: 'not_set_up' },
];
const commit = (cid, summary, tags = [], onServer = true) => ({ id: cid, summary, author: 'Ada', time: 0, tags, branches: ['main'], onServer });
const lists = {
  libs: [commit(A1, 'Libs', ['v1.0'])],
  'libs/core': [commit(C2, 'Faster core'), commit(C1, 'Core', ['core-1.0'])],
  'libs/core/zlib': [commit(Z2, 'Zlib 2', ['z-2']), commit(Z1, 'Zlib 1')],
  docs: [commit(D2, 'Docs 2'), commit(D1, 'Docs 1')],
};

function newForm(changes = {}) {
  const rows = a.alignRows(submodules);
  for (const [path, choice] of Object.entries(changes.choices ?? {})) rows.find((r) => r.path === path).choice = choice;
  return { where: 'current', newBranch: '', tag: '', pushTag: null, pushAll: true, message: null, rows, lists, ...changes.form };
}
const row = (form, path) => form.rows.find((r) => r.path === path);
const identity = { name: 'Ada', email: 'ada@example.com' };

describe('the generated message says what the job records', () => {
  test('a deep pick records every submodule enclosing it at a combined commit, the rest unchanged', () => {
    const form = newForm({ choices: { 'libs/core/zlib': Z2 }, form: { tag: ' v1.4 ' } });
    expect(a.generatedMessage(form, 'main')).toBe(
      [
        'Align submodules for v1.4',
        '',
        'libs: v1.0 → combined commit on main',
        '  libs/core: core-1.0 → combined commit on main',
        '    libs/core/zlib: 1111111 → z-2 (tag v1.4)',
        'docs: unchanged',
        'tools: unchanged',
      ].join('\n'),
    );
    expect([...a.combinedPaths(form.rows)]).toEqual(['libs', 'libs/core']);
  });

  test('a picked submodule that also encloses a pick, on a new branch, with its own tag', () => {
    const form = newForm({ choices: { 'libs/core': C2, 'libs/core/zlib': Z2 }, form: { where: 'new', newBranch: ' release/1.4 ' } });
    row(form, 'libs/core').ownTag = 'core-2.0';
    expect(a.generatedMessage(form, 'main').split('\n').slice(0, 5)).toEqual([
      'Align submodules',
      '',
      'libs: v1.0 → combined commit on release/1.4',
      '  libs/core: core-1.0 → eeeeeee + combined commit on release/1.4 (tag core-2.0)',
      '    libs/core/zlib: 1111111 → z-2',
    ]);
  });

  test('choosing the recorded commit moves nothing; a list that failed names the recorded by short id', () => {
    const form = newForm({ choices: { docs: D1 }, form: { lists: {} } });
    expect(a.rowMoves(row(form, 'docs'))).toBe(false);
    expect(a.generatedMessage(form, 'main').split('\n').slice(2, 4)).toEqual(['libs: unchanged', '  libs/core: unchanged']);
    expect(a.recordedName(row(form, 'libs'), [])).toBe('aaaaaaa');
    expect(a.recordedName(row(form, 'tools'), [])).toBe('nothing');
  });

  test('an edited message stops following the form, also once emptied', () => {
    const form = newForm({ choices: { docs: D2 }, form: { message: '' } });
    expect(a.messageText(form, 'main')).toBe('');
    expect(a.alignPlan(form, 'main', identity).message).toBe('');
  });
});

describe('the plan', () => {
  test('the repository tag goes to every moving submodule, each pushed unless cleared; the rest send nothing', () => {
    const form = newForm({ choices: { 'libs/core/zlib': Z2, docs: D2 }, form: { tag: 'v1.4' } });
    row(form, 'docs').pushTag = false;
    row(form, 'libs').ownTag = 'typed before';
    row(form, 'libs').pushTag = true;
    expect(a.alignPlan(form, 'main', identity)).toEqual({
      newBranch: null,
      tag: 'v1.4',
      pushTag: true,
      items: [
        { path: 'libs', commit: null, tag: null, pushTag: false },
        { path: 'libs/core', commit: null, tag: null, pushTag: false },
        { path: 'libs/core/zlib', commit: Z2, tag: 'v1.4', pushTag: true },
        { path: 'docs', commit: D2, tag: 'v1.4', pushTag: false },
        { path: 'tools', commit: null, tag: null, pushTag: false },
      ],
      message: a.generatedMessage(form, 'main'),
      push: true,
      authorName: 'Ada',
      authorEmail: 'ada@example.com',
    });
  });

  test('clearing the repository tag clears the rows that borrowed it and their push', () => {
    const form = newForm({ choices: { docs: D2 }, form: { tag: '  ', pushTag: true } });
    const plan = a.alignPlan(form, 'main', identity);
    expect([plan.tag, plan.pushTag, plan.items[3]]).toEqual([null, false, { path: 'docs', commit: D2, tag: null, pushTag: false }]);
    expect(a.tagPushed(a.rowTag(row(form, 'docs'), form.tag), null)).toBe(false);
  });

  test('is sent with the record’s own keys', () => {
    const plan = a.alignPlan(newForm({ choices: { docs: D2 }, form: { where: 'new', newBranch: 'x', pushAll: false } }), 'main', identity);
    const sent = fromAlignPlan(plan);
    expect(Object.keys(sent)).toEqual(['new_branch', 'tag', 'push_tag', 'items', 'message', 'push', 'author_name', 'author_email']);
    expect(sent.items[3]).toEqual({ path: 'docs', commit: D2, tag: null, push_tag: false });
    expect([sent.new_branch, sent.push]).toEqual(['x', false]);
  });
});

describe('the reason the plan cannot go yet', () => {
  test.each([
    ['no identity', {}, null, 'Set a name and email on the profile first: the commits are made as it.'],
    ['own changes', { changed: 'libs/core' }, identity, 'libs/core has changes of its own: commit, stash or discard them in it first.'],
    ['a blank new branch', { form: { where: 'new', newBranch: ' ' }, choices: { docs: D2 } }, identity, 'Name the new branch.'],
    ['nothing moves', { choices: { docs: D1 } }, identity, 'Pick a commit for at least one submodule.'],
    ['ready', { choices: { docs: D2 } }, identity, null],
  ])('%s', (_, changes, who, reason) => {
    const form = newForm(changes);
    if (changes.changed) row(form, changes.changed).ownChanges = true;
    expect(a.alignReason(form, who)).toBe(reason);
  });
});

describe('commit lists', () => {
  test('the filter matches id, summary, author, tags and branches, ignoring case', () => {
    const c = { id: 'abc123', summary: 'Faster Core', author: 'Ada', tags: ['v2'], branches: ['release/x'] };
    expect(['', ' fASTER ', 'ADA', 'V2', 'release/', 'abc1'].map((f) => a.commitMatches(c, f))).toEqual(Array(6).fill(true));
    expect(a.commitMatches(c, 'zlib')).toBe(false);
  });

  test('names and ages', () => {
    expect(a.choiceName({ choice: C2 }, lists['libs/core'])).toBe('eeeeeee');
    expect(a.choiceName({ choice: Z2 }, lists['libs/core/zlib'])).toBe('z-2');
    expect([0, 86399, 86400, 3 * 86400].map((t) => a.commitAge(0, t))).toEqual(['today', 'today', 'yesterday', '3 days ago']);
    expect(a.keepText('v1.0', null)).toBe('Unchanged: stays at v1.0');
    expect(a.keepText('v1.0', 'main')).toBe("Combined commit on main: records its submodules' new commits");
  });
});
