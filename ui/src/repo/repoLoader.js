// Reading a repository for its view: the full load, the log reload and paging, the changes
// reload, selection repair and the filter timer. Every answer is applied only while its load is
// the newest and the view still shows its path, so an older load never shows its snapshot beside a
// newer log, nor wipes a newer success with its failure.
import { markRaw } from 'vue';
import { errorText } from '@/backend/errorText.js';
import { PAGE, farPages, findRow, findRowById, firstLog, pageOf, rowAt, wantedPages, withPage, withoutPages } from './logPages.js';

export { PAGE };
export const emptyFilter = () => ({ author: null, since: null, until: null });

const sameAuthor = (a, b) => (a ?? '').trim() === (b ?? '').trim();
export const sameFilter = (a, b) => sameAuthor(a.author, b.author) && a.since === b.since && a.until === b.until;
export const isFilterActive = (f) => Boolean((f.author ?? '').trim()) || f.since != null || f.until != null;
const backendFilter = (f) => ({ author: (f.author ?? '').trim() || null, since: f.since ?? null, until: f.until ?? null });

// At most this many pages are asked for at once: a drag across the history asks only for the
// pages where it stops, not for every page it passed.
const PAGES_IN_FLIGHT = 2;

export function changesCount(changes) {
  if (!changes) return 0;
  const paths = new Set([...changes.staged.map((f) => f.path), ...changes.unstaged.map((f) => f.path), ...changes.conflicted]);
  return paths.size;
}

// The snapshot and the log stay out of deep reactivity: each is replaced whole, never changed in
// place, and 2,000 branch rows or the rows of a long log would otherwise be as many proxies.
export function newRepoState() {
  return {
    path: null,
    snapshot: null,
    log: null,
    changes: null,
    stashes: [],
    kept: [],
    submodules: [],
    lfs: null,
    locks: null,
    selection: null,
    activeRef: null,
    loading: false,
    generation: 0,
    editedFilter: emptyFilter(),
    appliedFilter: emptyFilter(),
    // The filter whose read failed last, until another read succeeds: the rows stay the applied
    // filter's, and the bar says it failed instead of reading on.
    failedFilter: null,
    followUpPending: false,
  };
}

// `state`: a reactive record of `newRepoState`; `reads`: the backend client's reading calls;
// `report`: { error(text), clearError() }; `onSubmodules(old, new, pending)` and
// `onLfs(status, pending)` run the follow-ups.
export function createRepoLoader(state, reads, report, hooks = {}) {
  let filterTimer = null;
  // The filter of the newest log read started: an older read still on its way is overtaken
  // by a newer one, also when the filter goes back to the applied one meanwhile.
  let requestedFilter = emptyFilter();
  const current = (generation, path) => generation === state.generation && path === state.path;
  // The rows the graph shows, and the pages being read for them.
  let inView = { first: 0, end: 0 };
  const reading = new Set();

  function repairSelection() {
    const s = state.selection;
    if (s === 'wip' && changesCount(state.changes) > 0) return;
    if (s && s !== 'wip' && (findRowById(state.log, s) || state.stashes.some((x) => x.id === s) || state.kept.some((k) => k.id === s))) return;
    state.selection = rowAt(state.log, 0)?.id ?? null;
  }

  async function readAfter(path, generation, pending) {
    const previous = state.submodules;
    let fresh = [];
    try {
      fresh = await reads.listSubmodules(path);
    } catch {
      fresh = [];
    }
    if (!current(generation, path)) return;
    state.submodules = fresh;
    if (pending) hooks.onSubmodules?.(previous, fresh);
  }

  async function readLfs(path, generation, pending) {
    let status = null;
    let locks = null;
    try {
      status = await reads.lfsStatus(path);
      if (status?.state === 'files') locks = await reads.lfsLocks(path).catch(() => null);
    } catch {
      status = null;
    }
    if (!current(generation, path)) return;
    state.lfs = status;
    state.locks = locks;
    hooks.onLfs?.(status, pending);
  }

  // The first page, and the page holding the selection when it lies further down and the filter
  // stays, so that a reload (after a job, a refresh) keeps a selection deep in the history.
  async function readLog(path, filter, generation) {
    const at = sameFilter(filter, state.appliedFilter) ? findRowById(state.log, state.selection)?.index ?? 0 : 0;
    const held = pageOf(at) > 0 ? pageOf(at) : null;
    const [first, page] = await Promise.all([
      reads.commitLog(path, 0, PAGE, backendFilter(filter)),
      held != null ? reads.commitLog(path, held * PAGE, PAGE, backendFilter(filter)).catch(() => null) : null,
    ]);
    const log = firstLog(first, generation);
    return markRaw(page?.rows.length ? withPage(log, held, page) : log);
  }

  async function fullLoad() {
    const path = state.path;
    if (!path) return;
    state.loading = true;
    report.clearError();
    const filter = { ...state.editedFilter };
    requestedFilter = filter;
    const generation = ++state.generation;
    try {
      const [snapshot, log, changes, stashes, kept] = await Promise.all([
        reads.openRepository(path),
        readLog(path, filter, generation),
        reads.workingChanges(path),
        reads.listStashes(path).catch(() => []),
        reads.listKept(path).catch(() => []),
      ]);
      if (!current(generation, path)) return;
      Object.assign(state, { snapshot: markRaw(snapshot), changes, stashes, kept, log, appliedFilter: filter, failedFilter: null });
      showRows(inView.first, inView.end);
      const pending = state.followUpPending;
      state.followUpPending = false;
      readLfs(path, generation, pending);
      readAfter(path, generation, pending);
      repairSelection();
    } catch (error) {
      if (!current(generation, path)) return;
      report.error(errorText(error));
      Object.assign(state, { snapshot: null, log: null, changes: null, selection: null });
    } finally {
      if (generation === state.generation) state.loading = false;
    }
  }

  async function reloadLog() {
    const path = state.path;
    if (!state.snapshot) return;
    const filter = { ...state.editedFilter };
    requestedFilter = filter;
    const generation = ++state.generation;
    try {
      const log = await readLog(path, filter, generation);
      if (!current(generation, path)) return;
      state.log = log;
      state.appliedFilter = filter;
      state.failedFilter = null;
      repairSelection();
      showRows(inView.first, inView.end);
    } catch (error) {
      if (!current(generation, path)) return;
      report.error(errorText(error));
      state.failedFilter = filter;
    }
  }

  // The graph shows rows `first` to `end` (exclusive): the pages they need are read, nearest
  // first, and the pages far from them dropped, except the one holding the selection.
  function showRows(first, end) {
    inView = { first, end };
    const log = state.log;
    if (!log) return;
    const wanted = wantedPages(log, first, end);
    const selected = findRowById(log, state.selection);
    const far = farPages(log, wanted, selected ? pageOf(selected.index) : null);
    if (far.length) state.log = markRaw(withoutPages(log, far));
    for (const page of wanted) {
      if (reading.size >= PAGES_IN_FLIGHT) break;
      const key = `${log.generation}:${page}`;
      if (!state.log.pages.has(page) && !reading.has(key)) readPage(page, key);
    }
  }

  async function readPage(page, key) {
    const { path, log } = state;
    reading.add(key);
    try {
      const answer = await reads.commitLog(path, page * PAGE, PAGE, backendFilter(state.appliedFilter));
      if (state.log?.generation !== log.generation || path !== state.path) return;
      // A page the view has moved away from meanwhile is not kept.
      if (wantedPages(state.log, inView.first, inView.end).includes(page)) state.log = markRaw(withPage(state.log, page, answer));
    } catch (error) {
      if (state.log?.generation === log.generation) report.error(errorText(error));
    } finally {
      reading.delete(key);
    }
    showRows(inView.first, inView.end);
  }

  async function reloadChanges() {
    const path = state.path;
    try {
      const changes = await reads.workingChanges(path);
      if (path !== state.path) return;
      state.changes = changes;
      if (state.selection === 'wip' && changesCount(changes) === 0) state.selection = rowAt(state.log, 0)?.id ?? null;
    } catch (error) {
      report.error(errorText(error));
    }
    hooks.onStatus?.();
  }

  // A typed author applies 250 ms after the last change, a date at once.
  function setFilter(filter) {
    state.editedFilter = { ...filter };
    clearTimeout(filterTimer);
    const applied = state.appliedFilter;
    const onlyAuthor = filter.since === applied.since && filter.until === applied.until;
    filterTimer = setTimeout(() => {
      if (!sameFilter(state.editedFilter, requestedFilter)) reloadLog();
    }, onlyAuthor ? 250 : 0);
  }

  function openPath(path) {
    clearTimeout(filterTimer);
    inView = { first: 0, end: 0 };
    requestedFilter = emptyFilter();
    Object.assign(state, {
      path,
      snapshot: null,
      log: null,
      changes: null,
      selection: null,
      activeRef: null,
      stashes: [],
      kept: [],
      submodules: [],
      lfs: null,
      locks: null,
      editedFilter: emptyFilter(),
      failedFilter: null,
    });
    return fullLoad();
  }

  function selectCommit(id) {
    state.selection = id;
    const row = findRowById(state.log, id)?.row;
    if (state.activeRef && !row?.refs.some((ref) => ref.name === state.activeRef)) state.activeRef = null;
  }

  function selectRef(name) {
    state.activeRef = name;
    const found = findRow(state.log, (r) => r.refs.some((ref) => ref.name === name));
    if (found) state.selection = found.row.id;
  }

  function locate() {
    const snapshot = state.snapshot;
    if (!snapshot?.head) return;
    if (snapshot.detached || !snapshot.currentBranch) selectCommit(snapshot.head);
    else selectRef(snapshot.currentBranch);
  }

  const dispose = () => clearTimeout(filterTimer);

  return { fullLoad, reloadLog, showRows, reloadChanges, setFilter, openPath, selectCommit, selectRef, locate, repairSelection, dispose };
}
