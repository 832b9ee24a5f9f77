import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isProxy, reactive } from 'vue';
import { createRepoLoader, emptyFilter, newRepoState } from '@/repo/repoLoader.js';

// Reads whose answers the test hands out one by one, in any order.
function controlledReads() {
  const pending = [];
  const ask = (name) => (...args) =>
    new Promise((resolve, reject) => pending.push({ name, args, resolve, reject }));
  const reads = {
    openRepository: ask('openRepository'),
    commitLog: ask('commitLog'),
    workingChanges: ask('workingChanges'),
    listStashes: ask('listStashes'),
    listKept: ask('listKept'),
    listSubmodules: async () => [],
    lfsStatus: async () => null,
    lfsLocks: async () => null,
  };
  const take = (name) => {
    const at = pending.findIndex((p) => p.name === name);
    return pending.splice(at, 1)[0];
  };
  return { reads, pending, take };
}

const log = (ids, hasMore = false) => ({ rows: ids.map((id) => ({ id, refs: [] })), laneCount: 1, hasMore });
const changes = (n = 0) => ({ staged: [], unstaged: Array.from({ length: n }, (_, i) => ({ path: `f${i}` })), conflicted: [], merge: null });
const flush = () => new Promise((r) => setTimeout(r, 0));

async function answerLoad(take, { snapshot, ids }) {
  take('openRepository').resolve(snapshot);
  take('commitLog').resolve(log(ids));
  take('workingChanges').resolve(changes());
  take('listStashes').resolve([]);
  take('listKept').resolve([]);
  await flush();
}

function setUp() {
  const state = newRepoState();
  const control = controlledReads();
  const errors = [];
  const report = { error: (t) => errors.push(t), clearError: () => {} };
  const loader = createRepoLoader(state, control.reads, report);
  state.path = '/r';
  return { state, loader, errors, ...control };
}

describe('overlapping full loads', () => {
  it('an older load answering last shows neither its snapshot nor its log', async () => {
    const { state, loader, take } = setUp();
    const first = loader.fullLoad();
    const firstAnswers = ['openRepository', 'commitLog', 'workingChanges', 'listStashes', 'listKept'].map(take);
    const second = loader.fullLoad();
    await answerLoad(take, { snapshot: { head: 'new' }, ids: ['new'] });
    await second;
    const stale = [{ head: 'old' }, log(['old']), changes(3), [{ id: 's' }], []];
    firstAnswers.forEach((answer, i) => answer.resolve(stale[i]));
    await first;
    expect(state.snapshot).toEqual({ head: 'new' });
    expect(state.log.rows.map((r) => r.id)).toEqual(['new']);
    expect(state.changes).toEqual(changes());
    expect(state.stashes).toEqual([]);
    expect(state.loading).toBe(false);
  });

  it("an older load's failure neither shows its error nor wipes the newer success", async () => {
    const { state, loader, take, errors } = setUp();
    const first = loader.fullLoad();
    const [firstOpen, ...firstRest] = ['openRepository', 'commitLog', 'workingChanges', 'listStashes', 'listKept'].map(take);
    const second = loader.fullLoad();
    await answerLoad(take, { snapshot: { head: 'new' }, ids: ['new'] });
    await second;
    firstRest.forEach((answer) => answer.resolve(null));
    firstOpen.reject('could not open /r: gone');
    await first;
    expect(errors).toEqual([]);
    expect(state.snapshot).toEqual({ head: 'new' });
    expect(state.selection).toBe('new');
  });

  it('a failing newest load clears what was shown and reports its error', async () => {
    const { state, loader, take, errors } = setUp();
    const load = loader.fullLoad();
    await answerLoad(take, { snapshot: { head: 'a' }, ids: ['a'] });
    await load;
    const again = loader.fullLoad();
    take('openRepository').reject('not owned by current user');
    await again;
    expect(errors).toEqual(['not owned by current user']);
    expect([state.snapshot, state.log, state.changes, state.selection]).toEqual([null, null, null, null]);
  });
});

describe('selection and paging', () => {
  it('keeps a shown selection, else takes the first row; "wip" stays only while changes exist', async () => {
    const { state, loader, take } = setUp();
    state.selection = 'b';
    let load = loader.fullLoad();
    await answerLoad(take, { snapshot: {}, ids: ['a', 'b'] });
    await load;
    expect(state.selection).toBe('b');
    state.selection = 'wip';
    load = loader.fullLoad();
    await answerLoad(take, { snapshot: {}, ids: ['a'] });
    await load;
    expect(state.selection).toBe('a');
  });

  it('drops a page that answers after the log was replaced', async () => {
    const { state, loader, take } = setUp();
    state.snapshot = {};
    state.log = log(['a'], true);
    const more = loader.loadMore();
    const page = take('commitLog');
    expect(page.args).toEqual(['/r', 1, 500, { author: null, since: null, until: null }]);
    state.log = log(['x']);
    page.resolve(log(['b']));
    await more;
    expect(state.log.rows.map((r) => r.id)).toEqual(['x']);
    expect(state.loadingMore).toBe(false);
  });
});

describe('a long log', () => {
  it('stays out of deep reactivity: pages grow the same rows under a new record', async () => {
    const state = reactive(newRepoState());
    const control = controlledReads();
    const reactiveLoader = createRepoLoader(state, control.reads, { error: () => {}, clearError: () => {} });
    state.path = '/r';
    const load = reactiveLoader.fullLoad();
    await answerLoad(control.take, { snapshot: {}, ids: ['a', 'b'] });
    await load;
    expect(isProxy(state.log)).toBe(false);
    expect(isProxy(state.log.rows[0])).toBe(false);
    const first = state.log;
    first.hasMore = true;
    const more = reactiveLoader.loadMore();
    control.take('commitLog').resolve({ rows: [{ id: 'c', refs: [] }], laneCount: 3, hasMore: false });
    await more;
    expect(state.log).not.toBe(first);
    expect(isProxy(state.log)).toBe(false);
    expect(state.log.rows).toBe(first.rows);
    expect(state.log.rows.map((r) => r.id)).toEqual(['a', 'b', 'c']);
    expect(state.log.laneCount).toBe(3);
    expect(state.log.hasMore).toBe(false);
  });
});

describe('filter changes', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('reloads 250 ms after the last author key, at once for a date, and not for an equal filter', async () => {
    const { state, loader, pending } = setUp();
    state.snapshot = {};
    loader.setFilter({ ...emptyFilter(), author: 'a' });
    vi.advanceTimersByTime(200);
    loader.setFilter({ ...emptyFilter(), author: 'ad' });
    vi.advanceTimersByTime(249);
    expect(pending).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(pending.map((p) => p.args[3])).toEqual([{ author: 'ad', since: null, until: null }]);
    pending.length = 0;
    loader.setFilter({ ...emptyFilter(), since: 100 });
    vi.advanceTimersByTime(0);
    expect(pending).toHaveLength(1);
    pending.length = 0;
    loader.setFilter({ ...state.appliedFilter, author: '  ' });
    vi.advanceTimersByTime(300);
    expect(pending).toHaveLength(0);
  });
});
