// Reading a repository for its view: the full load, the log reload and paging, the changes
// reload, selection repair and the filter timer. Every answer is applied only while its load is
// the newest and the view still shows its path, so an older load never shows its snapshot beside a
// newer log, nor wipes a newer success with its failure.
import { markRaw } from 'vue';
import { errorText } from '@/backend/errorText.js';

export const PAGE = 500;
export const emptyFilter = () => ({ author: null, since: null, until: null });

const sameAuthor = (a, b) => (a ?? '').trim() === (b ?? '').trim();
export const sameFilter = (a, b) => sameAuthor(a.author, b.author) && a.since === b.since && a.until === b.until;
const backendFilter = (f) => ({ author: (f.author ?? '').trim() || null, since: f.since ?? null, until: f.until ?? null });

// The snapshot and the log stay out of deep reactivity: each is replaced whole, never changed in
// place, and 2,000 branch rows or a million log rows would otherwise be as many proxies, making
// every page cost more than the one before. A page grows the rows in place under a new record, so
// what watches the log sees the change without copying what is loaded.
const extendedLog = (log, page) => {
  for (const row of page.rows) log.rows.push(row);
  return markRaw({ rows: log.rows, laneCount: Math.max(log.laneCount, page.laneCount), hasMore: page.hasMore });
};

export function changesCount(changes) {
  if (!changes) return 0;
  const paths = new Set([...changes.staged.map((f) => f.path), ...changes.unstaged.map((f) => f.path), ...changes.conflicted]);
  return paths.size;
}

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
    loadingMore: false,
    generation: 0,
    editedFilter: emptyFilter(),
    appliedFilter: emptyFilter(),
    followUpPending: false,
  };
}

// `state`: a reactive record of `newRepoState`; `reads`: the backend client's reading calls;
// `report`: { error(text), clearError() }; `onSubmodules(old, new, pending)` and
// `onLfs(status, pending)` run the follow-ups.
export function createRepoLoader(state, reads, report, hooks = {}) {
  let filterTimer = null;
  const current = (generation, path) => generation === state.generation && path === state.path;

  function repairSelection() {
    const s = state.selection;
    const rows = state.log?.rows ?? [];
    if (s === 'wip' && changesCount(state.changes) > 0) return;
    if (s && s !== 'wip' && (rows.some((r) => r.id === s) || state.stashes.some((x) => x.id === s) || state.kept.some((k) => k.id === s))) return;
    state.selection = rows[0]?.id ?? null;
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

  async function fullLoad() {
    const path = state.path;
    if (!path) return;
    state.loading = true;
    report.clearError();
    const filter = { ...state.editedFilter };
    const generation = ++state.generation;
    try {
      const [snapshot, log, changes, stashes, kept] = await Promise.all([
        reads.openRepository(path),
        reads.commitLog(path, 0, PAGE, backendFilter(filter)),
        reads.workingChanges(path),
        reads.listStashes(path).catch(() => []),
        reads.listKept(path).catch(() => []),
      ]);
      if (!current(generation, path)) return;
      Object.assign(state, { snapshot: markRaw(snapshot), changes, stashes, kept, log: markRaw(log), appliedFilter: filter });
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
    const generation = ++state.generation;
    try {
      const log = await reads.commitLog(path, 0, PAGE, backendFilter(filter));
      if (!current(generation, path)) return;
      state.log = markRaw(log);
      state.appliedFilter = filter;
      repairSelection();
    } catch (error) {
      if (current(generation, path)) report.error(errorText(error));
    }
  }

  async function loadMore() {
    const log = state.log;
    if (!log?.hasMore || state.loadingMore) return;
    state.loadingMore = true;
    const path = state.path;
    try {
      const page = await reads.commitLog(path, log.rows.length, PAGE, backendFilter(state.appliedFilter));
      if (state.log !== log || path !== state.path) return;
      state.log = extendedLog(log, page);
    } catch (error) {
      report.error(errorText(error));
    } finally {
      state.loadingMore = false;
    }
  }

  async function reloadChanges() {
    const path = state.path;
    try {
      const changes = await reads.workingChanges(path);
      if (path !== state.path) return;
      state.changes = changes;
      if (state.selection === 'wip' && changesCount(changes) === 0) state.selection = state.log?.rows[0]?.id ?? null;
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
      if (!sameFilter(state.editedFilter, state.appliedFilter)) reloadLog();
    }, onlyAuthor ? 250 : 0);
  }

  function openPath(path) {
    clearTimeout(filterTimer);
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
    });
    return fullLoad();
  }

  function selectCommit(id) {
    state.selection = id;
    const row = state.log?.rows.find((r) => r.id === id);
    if (state.activeRef && !row?.refs.some((ref) => ref.name === state.activeRef)) state.activeRef = null;
  }

  function selectRef(name) {
    state.activeRef = name;
    const row = state.log?.rows.find((r) => r.refs.some((ref) => ref.name === name));
    if (row) state.selection = row.id;
  }

  function locate() {
    const snapshot = state.snapshot;
    if (!snapshot?.head) return;
    if (snapshot.detached || !snapshot.currentBranch) selectCommit(snapshot.head);
    else selectRef(snapshot.currentBranch);
  }

  const dispose = () => clearTimeout(filterTimer);

  return { fullLoad, reloadLog, loadMore, reloadChanges, setFilter, openPath, selectCommit, selectRef, locate, repairSelection, dispose };
}
