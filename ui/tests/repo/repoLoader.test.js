import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isProxy, reactive } from 'vue';
import { PAGE, keptRowCount, rowAt } from '@/repo/logPages.js';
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

const log = (ids, hasMore = false) => ({ rows: ids.map((id) => ({ id, refs: [] })), laneCount: 1, hasMore, total: ids.length });
// Page `index` of a history of `total` rows "c0", "c1", …; with `total` null, a filtered one.
const pageOf = (index, total, { hasMore = false, laneCount = 1 } = {}) => {
  const end = total == null ? (index + 1) * PAGE : Math.min(total, (index + 1) * PAGE);
  const rows = Array.from({ length: end - index * PAGE }, (_, i) => ({ id: `c${index * PAGE + i}`, refs: [] }));
  return { rows, laneCount, hasMore, total };
};
const keptPages = (state) => [...state.log.pages.keys()].sort((a, b) => a - b);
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
    expect(rowAt(state.log, 0).id).toBe('new');
    expect(state.log.count).toBe(1);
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

  it('drops a page that answers after the log was reloaded', async () => {
    const { state, loader, take } = setUp();
    let load = loader.fullLoad();
    take('openRepository').resolve({});
    take('commitLog').resolve(pageOf(0, 2000));
    ['workingChanges', 'listStashes', 'listKept'].forEach((name) => take(name).resolve(name === 'workingChanges' ? changes() : []));
    await load;
    loader.showRows(1200, 1240);
    const stale = take('commitLog');
    expect(stale.args).toEqual(['/r', 1000, 500, { author: null, since: null, until: null }]);
    const reload = loader.reloadLog();
    take('commitLog').resolve(pageOf(0, 3000));
    await reload;
    stale.resolve(pageOf(2, 2000));
    await flush();
    expect(state.log.count).toBe(3000);
    expect(state.log.pages.has(2)).toBe(false);
  });
});

describe('a long log', () => {
  async function openLong(total, firstPage = pageOf(0, total)) {
    const set = setUp();
    const load = set.loader.fullLoad();
    set.take('openRepository').resolve({});
    set.take('commitLog').resolve(firstPage);
    ['workingChanges', 'listStashes', 'listKept'].forEach((name) => set.take(name).resolve(name === 'workingChanges' ? changes() : []));
    await load;
    return set;
  }
  const answerAll = async (take, pending, total) => {
    while (pending.some((p) => p.name === 'commitLog')) {
      const page = take('commitLog');
      page.resolve(pageOf(page.args[1] / PAGE, total, { laneCount: 4 }));
      await flush();
    }
  };

  it('reads only the pages in view and beside them, drops the far ones and keeps the rows few', async () => {
    const total = 1_000_000;
    const { state, loader, take, pending } = await openLong(total);
    expect(state.log.count).toBe(total);
    // Straight to the end: the last page, never the pages between.
    loader.showRows(total - 40, total);
    expect(pending.filter((p) => p.name === 'commitLog').map((p) => p.args[1])).toEqual([total - PAGE]);
    await answerAll(take, pending, total);
    expect(rowAt(state.log, total - 1).id).toBe(`c${total - 1}`);
    expect(state.log.laneCount).toBe(4);
    // The middle, then back to the top: the pages at the end are dropped.
    loader.showRows(500_010, 500_040);
    await answerAll(take, pending, total);
    expect(keptPages(state)).toEqual([0, 999, 1000]); // the first page holds the selection
    loader.showRows(0, 30);
    await answerAll(take, pending, total);
    expect(keptPages(state)).toEqual([0]);
    expect(keptRowCount(state.log)).toBe(PAGE);
  });

  it('a reload reads the page of a selection deep in the history beside the first, and keeps it', async () => {
    const { state, loader, take, pending } = await openLong(100_000);
    loader.showRows(70_010, 70_040);
    await answerAll(take, pending, 100_000);
    loader.selectCommit('c70020');
    const reload = loader.reloadLog();
    const asked = pending.filter((p) => p.name === 'commitLog').map((p) => p.args[1]);
    expect(asked).toEqual([0, 70_000]);
    await answerAll(take, pending, 100_000);
    await reload;
    expect(state.selection).toBe('c70020');
    expect(rowAt(state.log, 70_020).id).toBe('c70020');
  });

  it("keeps the selection's page, and leaves the log and its rows out of deep reactivity", async () => {
    const state = reactive(newRepoState());
    const control = controlledReads();
    const loader = createRepoLoader(state, control.reads, { error: () => {}, clearError: () => {} });
    state.path = '/r';
    const load = loader.fullLoad();
    control.take('openRepository').resolve({});
    control.take('commitLog').resolve(pageOf(0, 10_000));
    ['workingChanges', 'listStashes', 'listKept'].forEach((name) => control.take(name).resolve(name === 'workingChanges' ? changes() : []));
    await load;
    expect(state.selection).toBe('c0');
    loader.showRows(9_980, 10_000);
    await answerAll(control.take, control.pending, 10_000);
    expect(keptPages(state)).toEqual([0, 19]);
    expect(isProxy(state.log)).toBe(false);
    expect(isProxy(rowAt(state.log, 9_999))).toBe(false);
  });

  it('grows a filtered log page by page while its last page says more follow', async () => {
    const { state, loader, take, pending } = await openLong(null, pageOf(0, null, { hasMore: true }));
    expect([state.log.count, state.log.canGrow]).toEqual([PAGE, true]);
    loader.showRows(0, 30);
    expect(pending.filter((p) => p.name === 'commitLog')).toHaveLength(0);
    loader.showRows(PAGE - 40, PAGE);
    const next = take('commitLog');
    expect(next.args[1]).toBe(PAGE);
    next.resolve({ ...pageOf(1, null), rows: pageOf(1, null).rows.slice(0, 20), hasMore: false });
    await flush();
    expect([state.log.count, state.log.canGrow]).toEqual([PAGE + 20, false]);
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
    pending.shift().resolve(log(['x']));
    await vi.advanceTimersByTimeAsync(0);
    expect(state.appliedFilter.since).toBe(100);
    loader.setFilter({ ...state.appliedFilter, author: '  ' });
    vi.advanceTimersByTime(300);
    expect(pending).toHaveLength(0);
  });

  it('marks a filter whose read failed until a later read succeeds', async () => {
    const { state, loader, pending, errors } = setUp();
    state.snapshot = {};
    loader.setFilter({ ...emptyFilter(), author: 'x' });
    vi.advanceTimersByTime(250);
    pending.shift().reject('the log could not be read');
    await vi.advanceTimersByTimeAsync(0);
    expect(errors).toEqual(['the log could not be read']);
    expect(state.failedFilter).toEqual({ author: 'x', since: null, until: null });
    expect(state.appliedFilter).toEqual(emptyFilter());

    loader.setFilter({ ...emptyFilter(), author: 'y' });
    vi.advanceTimersByTime(250);
    pending.shift().resolve(log(['by y']));
    await vi.advanceTimersByTimeAsync(0);
    expect(state.failedFilter).toBe(null);
    expect(state.appliedFilter.author).toBe('y');
  });

  // A newer filter's answer replaces an older one's, never the reverse: also when the fields go
  // back to the shown filter while another is still being read.
  it('never lets an older filter answer replace the newer one', async () => {
    const { state, loader, pending } = setUp();
    state.snapshot = {};
    const readFor = (author) => pending.splice(pending.findIndex((p) => p.args[3].author === author), 1)[0];
    const answerOf = (author) => readFor(author).resolve(log([`by ${author}`]));
    const shown = () => [state.appliedFilter.author, rowAt(state.log, 0)?.id];
    loader.setFilter({ ...emptyFilter(), author: 'ada' });
    vi.advanceTimersByTime(250);
    loader.setFilter({ ...emptyFilter(), author: 'bob' });
    vi.advanceTimersByTime(250);
    answerOf('bob');
    answerOf('ada');
    await vi.advanceTimersByTimeAsync(0);
    expect(shown()).toEqual(['bob', 'by bob']);

    // Back to the shown filter while "cy" is read: "cy" never shows, the shown one is read anew.
    loader.setFilter({ ...emptyFilter(), author: 'cy' });
    vi.advanceTimersByTime(250);
    loader.setFilter({ ...emptyFilter(), author: 'bob' });
    vi.advanceTimersByTime(250);
    answerOf('cy');
    await vi.advanceTimersByTimeAsync(0);
    expect(shown()).toEqual(['bob', 'by bob']);
    readFor('bob').resolve(log(['bob again']));
    await vi.advanceTimersByTimeAsync(0);
    expect(shown()).toEqual(['bob', 'bob again']);
  });
});
