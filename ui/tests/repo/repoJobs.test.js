import { describe, expect, it, vi } from 'vitest';
import { closingAnswer, questionTitle } from '@/jobs/questionTitle.js';
import { lfsFollowUp, submoduleFollowUp } from '@/repo/followUps.js';
import { checkNote, createRepoJobs } from '@/repo/repoJobs.js';

vi.mock('@/statusLog/logLists.js', () => ({ recordResult: vi.fn() }));
const { recordResult } = await import('@/statusLog/logLists.js');

// A jobs store whose jobs end at once with the given result.
function fakeJobs(result) {
  const states = new Map();
  const end = (field) => async (entry) => {
    states.set(entry.id, { ...(states.get(entry.id) ?? {}), [field]: { at: Date.now(), ...result } });
  };
  return {
    stateOf: (id) => states.get(id) ?? {},
    refresh: async ([entry]) => end('lastFetch')(entry),
    check: end('lastCheck'),
    pull: end('lastSync'),
    lfsLock: end('lastSync'),
    started: [],
  };
}

function fakeView(jobs, { shows = true } = {}) {
  const notes = [];
  const view = {
    state: { path: '/w/wt', followUpPending: false, snapshot: null },
    loader: { fullLoad: vi.fn(async () => {}) },
    slots: {
      clearError() {},
      clearFetch() {},
      clearNote() {},
      note: (t) => notes.push(['note', t]),
      error: (t) => notes.push(['error', t]),
      fetchNotice: (t) => notes.push(['fetch', t]),
    },
    repo: () => ({ id: 'r1', path: '/w/main', name: 'main' }),
    stillShows: () => shows,
  };
  return { view, notes, actions: createRepoJobs(view, jobs) };
}

describe('the view’s network jobs', () => {
  it('a sync job marks a follow-up, reloads and notes its message; an error marks none', async () => {
    const ok = fakeView(fakeJobs({ message: 'Pulled 2 commits.', error: null }));
    await ok.actions.pull('main');
    expect([ok.view.state.followUpPending, ok.view.loader.fullLoad.mock.calls.length, ok.notes]).toEqual([true, 1, [['note', 'Pulled 2 commits.']]]);

    const bad = fakeView(fakeJobs({ message: null, error: 'rejected' }));
    await bad.actions.pull('main');
    expect([bad.view.state.followUpPending, bad.notes]).toEqual([false, [['error', 'rejected']]]);

    const lock = fakeView(fakeJobs({ message: 'Locked a.bin.', error: null }));
    await lock.actions.lfsLock({ kind: 'lock', path: 'a.bin' });
    expect(lock.view.state.followUpPending).toBe(false);
  });

  it('runs on the shown folder under the library entry', async () => {
    const jobs = fakeJobs({ message: 'ok', error: null });
    const pull = vi.spyOn(jobs, 'pull');
    const { actions } = fakeView(jobs);
    await actions.pull('main');
    expect(pull.mock.calls[0][0]).toMatchObject({ id: 'r1', path: '/w/wt' });
  });

  it('a job the store skipped reports nothing', async () => {
    const jobs = fakeJobs({ message: 'first', error: null });
    const { actions, notes } = fakeView(jobs);
    await actions.pull('main');
    jobs.pull = async () => {};
    await actions.pull('main');
    expect(notes).toEqual([['note', 'first']]);
  });

  it('a result after the view left goes to the kept log and reloads nothing', async () => {
    recordResult.mockClear();
    const { view, actions } = fakeView(fakeJobs({ message: null, error: 'timed out' }), { shows: false });
    await actions.pull('main');
    expect(view.loader.fullLoad).not.toHaveBeenCalled();
    expect(recordResult).toHaveBeenCalledWith('r1', 'error', 'timed out', []);
  });

  it('a fetch shows its summary as the fetch notice, then loads', async () => {
    const { view, actions, notes } = fakeView(fakeJobs({ summary: { newCommits: 0, updatedRefs: 0, newRefs: 0, deletedRefs: 0 }, error: null }));
    await actions.fetch();
    expect(notes[0][0]).toBe('fetch');
    expect(view.loader.fullLoad).toHaveBeenCalledTimes(1);
  });

  it('a check notes deleted branches and differing tags, failures as the error', async () => {
    const { view, actions, notes } = fakeView(fakeJobs({ failures: [{ remote: 'up', error: 'refused' }], error: null }));
    view.loader.fullLoad = async () => {
      view.state.snapshot = {
        rows: [{ cells: [{ deletedOnServer: true }] }, { cells: [{ deletedOnServer: false }] }],
        tagRows: [{ cells: [{ state: 'missing' }] }, { cells: [{ state: 'different' }] }],
      };
    };
    await actions.check('origin');
    expect(notes).toEqual([
      ['error', 'up: refused'],
      ['note', 'Checked origin: 1 branch deleted on the server, marked in the branch list; 2 tags missing or different there.'],
    ]);
    expect(checkNote(null, { rows: [], tagRows: [] })).toBe('Checked the remotes: every branch here still exists on the server.');
  });
});

describe('follow-ups', () => {
  it('names LFS stubs by HEAD and count', () => {
    expect(lfsFollowUp({ state: 'files', stubs: 3, total: 5 }, 'abc')).toBe('abc:3');
    expect(lfsFollowUp({ state: 'files', stubs: 0, total: 5 }, 'abc')).toBe(null);
    expect(lfsFollowUp({ state: 'none' }, 'abc')).toBe(null);
  });

  it('picks submodules whose recorded commit moved under a checkout that stayed', () => {
    const before = [
      { path: 'a', state: 'in_sync', recorded: '1', checkedOut: '1' },
      { path: 'b', state: 'in_sync', recorded: '1', checkedOut: '1' },
      { path: 'c', state: 'moved', recorded: '1', checkedOut: '2' },
    ];
    const after = [
      { path: 'a', state: 'moved', recorded: '2', checkedOut: '1' },
      { path: 'b', state: 'moved', recorded: '1', checkedOut: '3' },
      { path: 'c', state: 'moved', recorded: '4', checkedOut: '2' },
      { path: 'd', state: 'moved', recorded: '5', checkedOut: '1' },
    ];
    expect(submoduleFollowUp(before, after)).toEqual({ paths: ['a'], text: 'a@2' });
    expect(submoduleFollowUp(after, after)).toBe(null);
  });
});

describe('the job question dialog', () => {
  it.each([
    [{ question: { kind: 'passphrase' } }, 'Unlock the SSH key'],
    [{ question: { kind: 'host_key', situation: 'new_host', host: 'h' } }, 'Trust this server?'],
    [{ question: { kind: 'host_key', situation: 'changed', host: 'gitlab.example' } }, "Gitlab.example's host key changed"],
    [{ question: { kind: 'passphrase' }, agent: true }, 'For an agent: unlock the SSH key'],
  ])('titles %j as %s', (entry, title) => expect(questionTitle(entry)).toBe(title));

  it('closing answers no passphrase, or no trust', () => {
    expect(closingAnswer({ kind: 'passphrase' })).toEqual({ kind: 'passphrase', passphrase: '' });
    expect(closingAnswer({ kind: 'host_key' })).toEqual({ kind: 'trust_host', trust: false });
  });
});
