// The repository view's actions by name, as the menus and panels call them: each runs its command
// through the change runner or the HEAD runner and reads again what it changed. Actions whose
// dialog or job is not built yet say so in the status log and change nothing.
import * as changes from '@/backend/calls/changeCalls.js';
import { checkout as checkoutCall } from '@/backend/calls/repositoryReads.js';
import { openPath, revealItemInDir, writeClipboardText } from '@/backend/bridge.js';
import { errorText } from '@/backend/errorText.js';
import { pushDecision } from './pushDecision.js';
import { createRepoJobs } from './repoJobs.js';

const short = (id) => (id ?? '').slice(0, 7);

export function checkoutNote(outcome) {
  let text;
  if (outcome.unchanged) {
    text = outcome.branch ? `Already on ${outcome.branch}.` : `Already at ${short(outcome.head)}.`;
  } else if (outcome.branch) {
    text = outcome.created ? `Switched to a new branch ${outcome.branch}, tracking its remote.` : `Switched to ${outcome.branch}.`;
  } else {
    text = `Checked out ${short(outcome.head)} — HEAD is detached, not on any branch.`;
  }
  return outcome.note ? `${text} ${outcome.note}` : text;
}

// `view`: state, loader, slots, repo(), identity(), refreshStatus(), openWorktree(path),
// focusCommit(), stillShows(path).
export function createRepoActions(view) {
  const { state, loader, slots } = view;
  const path = () => state.path;
  let checkingOut = false;

  // TODO(#27): the dialogs of branches, tags, tracking, publishing, merges, resets, stashes, kept
  // references, discards and worktrees open here.
  const dialogNotBuilt = (what) => () => slots.note(`Nothing changed: the ${what} dialog isn't built yet.`);
  // Network work: jobs of the jobs store. TODO(#27): the publish, delete-on-server, force-unlock
  // and align dialogs run their job through `jobs` (push, deleteRemote, lfsLock, align).
  const jobs = createRepoJobs(view);

  async function change(call, { reload = true, after } = {}) {
    slots.clearError();
    slots.clearFetch();
    try {
      const message = await call();
      if (message) slots.note(message);
      state.followUpPending = true;
      if (reload) await loader.fullLoad();
      await after?.();
      return true;
    } catch (error) {
      slots.error(errorText(error));
      return false;
    }
  }

  const headRun = (call) =>
    change(call, {
      after: async () => {
        await loader.reloadChanges();
        if (state.selection !== 'wip' && state.snapshot?.head) loader.selectCommit(state.snapshot.head);
      },
    });

  async function checkout(target) {
    if (checkingOut) return;
    checkingOut = true;
    state.checkingOut = true;
    const shown = path();
    slots.clearError();
    slots.clearNote();
    slots.clearFetch();
    try {
      const outcome = await checkoutCall(shown, target);
      if (!view.stillShows(shown)) return;
      slots.note(checkoutNote(outcome));
      state.followUpPending = true;
      await loader.fullLoad();
      if (!outcome.unchanged && state.selection !== 'wip' && state.snapshot?.head) loader.selectCommit(state.snapshot.head);
      view.refreshStatus();
    } catch (error) {
      // TODO(#27): a refusal over local changes opens the stash-and-retry question.
      if (view.stillShows(shown)) slots.error(errorText(error));
    } finally {
      checkingOut = false;
      state.checkingOut = false;
    }
  }

  const stageReload = async (call) => {
    if (await change(call, { reload: false })) {
      await loader.reloadChanges();
    }
  };

  function push(branch) {
    const snapshot = state.snapshot;
    const row = snapshot?.rows.find((r) => r.name === branch && r.local);
    if (!row) return;
    if (snapshot.remotes.length === 0) {
      slots.error('This repository has no remote to push to.');
      return;
    }
    const decision = pushDecision(row, snapshot.remotes);
    if (decision.kind === 'nothing') {
      slots.clearError();
      slots.note(decision.note);
    } else if (decision.kind === 'refuse') slots.error(decision.error);
    else if (decision.kind === 'push') {
      jobs.push({ branch, remote: decision.remote, remoteBranch: decision.remoteBranch, setUpstream: false });
    }
    else dialogNotBuilt('publish')();
  }

  return {
    jobs,
    checkout,
    openWorktree: (worktreePath) => view.openWorktree(worktreePath),
    newWorktree: dialogNotBuilt('worktree'),
    pull: jobs.pull,
    push,
    pushTag: jobs.pushTag,
    track: dialogNotBuilt('track'),
    trackFrom: dialogNotBuilt('track'),
    untrack: (branch) => change(() => changes.untrackBranch(path(), branch)),
    create: dialogNotBuilt('create'),
    check: jobs.check,
    copy: (text, label) =>
      change(async () => {
        await writeClipboardText(text);
        return `Copied the ${label}.`;
      }, { reload: false }),
    stage: (paths) => stageReload(async () => (await changes.stagePaths(path(), paths), null)),
    unstage: (paths) => stageReload(async () => (await changes.unstagePaths(path(), paths), null)),
    focusCommit: () => view.focusCommit(),
    openFile: (full) => change(async () => (await openPath(full), null), { reload: false }),
    revealFile: (full) => change(async () => (await revealItemInDir(full), null), { reload: false }),
    rename: dialogNotBuilt('rename'),
    deleteBranch: dialogNotBuilt('delete-branch'),
    deleteTag: dialogNotBuilt('delete-tag'),
    deleteRemote: dialogNotBuilt('delete-on-server'),
    discard: dialogNotBuilt('discard'),
    discardUnstaged: dialogNotBuilt('discard'),
    ignore: (pattern, local) => change(() => changes.ignorePattern(path(), pattern, local), { after: () => loader.reloadChanges() }),
    lock: (file) => jobs.lfsLock({ kind: 'lock', path: file }),
    refreshLocks: () => jobs.lfsLock({ kind: 'list' }),
    unlock: (file, force) => (force ? dialogNotBuilt('force-unlock')() : jobs.lfsLock({ kind: 'unlock', path: file, force: false })),
    cherryPick: (id) => headRun(() => changes.cherryPick(path(), id, view.identity())),
    revert: (id) => headRun(() => changes.revertCommit(path(), id, view.identity())),
    reset: dialogNotBuilt('reset'),
    undoCommit: () => headRun(() => changes.undoCommit(path())),
    merge: dialogNotBuilt('merge'),
    stash: dialogNotBuilt('stash'),
    stashApply: (index, pop) => headRun(() => changes.stashApply(path(), index, pop)),
    stashDrop: dialogNotBuilt('drop-stash'),
    restoreKept: dialogNotBuilt('put-back'),
    dropKept: dialogNotBuilt('delete-kept'),
    dropMany: dialogNotBuilt('drop'),
    cleanup: dialogNotBuilt('clean-up'),
    fetch: jobs.fetch,
    pullAll: jobs.pullAll,
    updateSubmodules: jobs.updateSubmodules,
    lfsPull: jobs.lfsPull,
    align: dialogNotBuilt('align'),
  };
}
