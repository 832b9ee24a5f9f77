// The repository view's actions by name, as the menus and panels call them: each runs its command
// through the change runner or the HEAD runner and reads again what it changed.
import * as changes from '@/backend/calls/changeCalls.js';
import { checkout as checkoutCall } from '@/backend/calls/repositoryReads.js';
import { openPath, revealItemInDir, writeClipboardText } from '@/backend/bridge.js';
import { errorText } from '@/backend/errorText.js';
import { branchUniqueCommits, cleanupPlan, mergePreview, resetPreview } from '@/backend/calls/repositoryReads.js';
import * as confirmations from './confirmations.js';
import { findRow, findRowById } from './logPages.js';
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
// focusCommit(), stillShows(path), confirm(confirmation), openDialog(kind, data), mergeSetting(),
// openConflict(file).
export function createRepoActions(view) {
  const { state, loader, slots } = view;
  const path = () => state.path;
  let checkingOut = false;

  // Network work: jobs of the jobs store.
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
      if (!view.stillShows(shown)) return;
      const text = errorText(error);
      if (text.startsWith('your local changes would be overwritten')) {
        stashAndRetry('switch', confirmations.checkoutName(target), text, () => checkout(target));
      } else slots.error(text);
    } finally {
      checkingOut = false;
      state.checkingOut = false;
    }
  }

  function stashAndRetry(kind, name, refusal, retry) {
    const question = confirmations.stashRetry(kind, name, refusal);
    view.confirm({
      ...question,
      cancel: () => slots.error(refusal),
      async run() {
        slots.clearError();
        try {
          await changes.stashSave(path(), question.message, true, view.identity());
        } catch (error) {
          slots.error(errorText(error));
          return;
        }
        await retry();
      },
    });
  }

  async function reset(id, mode) {
    let preview;
    try {
      preview = await resetPreview(path(), id);
    } catch (error) {
      slots.error(errorText(error));
      return;
    }
    view.confirm({ ...confirmations.resetConfirmation(preview, id, mode, state.changes), run: () => headRun(() => changes.reset(path(), id, mode)) });
  }

  function discard(paths, unstagedOnly) {
    if (!state.changes) return;
    const question = confirmations.discardConfirmation(state.changes, paths, unstagedOnly);
    if (!question) return;
    const call = unstagedOnly ? changes.discardUnstaged : changes.discardChanges;
    view.confirm({ ...question, run: () => change(() => call(path(), paths ?? null), { after: () => loader.reloadChanges() }) });
  }

  const intoName = (target) => target ?? state.snapshot?.currentBranch ?? 'the checked-out branch';

  async function runMerge(target, source, { noFf = false, startConflicts = false } = {}) {
    await headRun(() => changes.mergeInto(path(), target, source, view.identity(), { noFf, startConflicts }));
    const shown = slots.shownError?.() ?? '';
    if (startConflicts) return;
    if (shown.includes('has uncommitted changes') || shown.startsWith('your local changes would be overwritten')) {
      slots.clearError();
      stashAndRetry('merge', source, shown, () => runMerge(target, source, { noFf }));
    } else if (shown.includes(': start it to resolve them.')) {
      const files = (shown.split('conflicts in ')[1] ?? '').replace(/: start it to resolve them\.$/, '').split(', ').filter(Boolean);
      slots.clearError();
      conflictsQuestion(target, source, files, shown);
    }
  }

  function conflictsQuestion(target, source, files, kept) {
    view.confirm({
      ...confirmations.mergeConflicts(source, intoName(target), files),
      cancel: () => kept && slots.error(kept),
      async run() {
        await headRun(() => changes.mergeInto(path(), target, source, view.identity(), { startConflicts: true }));
        if (slots.shownError?.()) return;
        state.selection = 'wip';
        await loader.reloadChanges();
        const first = state.changes?.conflicted?.[0];
        if (first) view.openConflict(first);
      },
    });
  }

  async function merge(target, source) {
    slots.clearError();
    let preview;
    try {
      preview = await mergePreview(path(), target ?? null, source);
    } catch (error) {
      slots.error(errorText(error));
      return;
    }
    if (preview.kind === 'up_to_date') return runMerge(target, source);
    // Without an identity the merge is refused before it starts: the back end says so at once,
    // rather than after the question.
    if (preview.kind === 'conflicts' && !view.identity()) return runMerge(target, source);
    if (preview.kind === 'conflicts') return conflictsQuestion(target, source, preview.files ?? [], null);
    view.openDialog('merge', {
      target,
      source,
      into: intoName(target),
      mergeKind: preview.kind,
      commits: preview.commits,
      setting: view.mergeSetting(),
      run: (noFf) => runMerge(target, source, { noFf }),
    });
  }

  function abortMerge() {
    const source = state.changes?.merge?.source ?? 'the branch';
    view.confirm({
      ...confirmations.abortMerge(source),
      async run() {
        view.openConflict(null);
        await change(() => changes.abortMerge(path()), { after: () => loader.reloadChanges() });
      },
    });
  }

  function stashDrop(index) {
    const stash = state.stashes.find((s) => s.index === index);
    if (!stash) return;
    view.confirm({ ...confirmations.dropStash(stash), run: () => headRun(() => changes.stashDrop(path(), index)) });
  }

  function dropMany(request) {
    if (request.kind === 'stash') {
      const stashes = state.stashes.filter((s) => request.indices.includes(s.index));
      if (!stashes.length) return;
      const indices = stashes.map((s) => s.index);
      view.confirm({ ...confirmations.dropStashes(stashes), run: () => headRun(() => changes.stashDropMany(path(), indices)) });
    } else {
      const kept = state.kept.filter((k) => request.refnames.includes(k.refname));
      if (!kept.length) return;
      const refnames = kept.map((k) => k.refname);
      view.confirm({ ...confirmations.dropKeptMany(kept), run: () => change(() => changes.dropKeptMany(path(), refnames)) });
    }
  }

  function placeText(where) {
    const head = state.snapshot?.head;
    const isId = /^[0-9a-f]{40}$/i.test(where);
    const found = where === 'HEAD' ? findRowById(state.log, head) : isId ? findRowById(state.log, where) : findRow(state.log, (r) => r.refs?.some((ref) => ref.name === where));
    const row = found?.row;
    const name = where === 'HEAD' ? `HEAD (${state.snapshot?.currentBranch ?? short(head)})` : isId ? short(where) : where;
    return row ? `${name} · ${row.summary}` : name;
  }

  function create(kind, where = 'HEAD') {
    const at = where ?? 'HEAD';
    view.openDialog('create', {
      createKind: kind,
      place: placeText(at),
      async create({ name, checkoutAfter, message }) {
        if (kind === 'tag') {
          const tag = await changes.createTag(path(), name, at, message, view.identity());
          slots.clearError();
          slots.clearFetch();
          slots.note(`Created tag ${tag}${message.trim() ? ' (annotated)' : ''}.`);
          await loader.fullLoad();
          return;
        }
        const branch = await changes.createBranch(path(), name, at);
        if (checkoutAfter) {
          await checkout({ kind: 'branch', name: branch });
          slots.note(slots.shownError?.() ? `Created branch ${branch}, but stayed where you were.` : `Created branch ${branch} and switched to it.`);
        } else {
          slots.clearError();
          slots.clearFetch();
          slots.note(`Created branch ${branch}.`);
          await loader.fullLoad();
        }
      },
    });
  }

  function rename(branch) {
    view.openDialog('rename', {
      branch,
      async rename(name) {
        const message = await changes.renameBranch(path(), branch, name);
        slots.clearError();
        if (message) slots.note(message);
        if (state.activeRef === branch) state.activeRef = name.trim();
        await loader.fullLoad();
      },
    });
  }

  function track(branch, chosen) {
    const snapshot = state.snapshot;
    if (!snapshot) return;
    const locals = snapshot.rows.filter((r) => r.local).map((r) => r.name);
    const remotes = snapshot.remoteBranches ?? [];
    const local = chosen === 'local' ? branch : (locals.find((b) => b === branch.slice(branch.indexOf('/') + 1)) ?? locals[0] ?? '');
    const upstream = chosen === 'remote' ? branch : (remotes.find((r) => r.endsWith(`/${branch}`)) ?? remotes[0] ?? '');
    view.openDialog('track', {
      chosen,
      branch: local,
      upstream,
      locals,
      remotes,
      run: (b, u) => b && u && change(() => changes.trackBranch(path(), b, u)),
    });
  }

  async function deleteBranch(branch) {
    let count;
    try {
      count = await branchUniqueCommits(path(), branch);
    } catch (error) {
      slots.error(errorText(error));
      return;
    }
    const row = state.snapshot?.rows.find((r) => r.name === branch && r.local);
    const lines = [
      count > 0
        ? `${branch} has ${confirmations.countText(count)} on no other branch, tag or remote. Once it's deleted, they're reachable only by their ids, until git cleans them up.`
        : `Every commit of ${branch} is also on another branch, tag or remote: nothing is lost.`,
    ];
    if (row?.local?.upstream) lines.push(`${row.local.upstream} on the server stays as it is.`);
    view.confirm({ title: `Delete branch ${branch}`, help: 'delete-branch', lines, action: 'Delete branch', run: () => change(() => changes.deleteBranch(path(), branch)) });
  }

  function deleteTag(tag) {
    view.confirm({
      title: `Delete tag ${tag}`,
      help: 'delete-tag',
      lines: [`Deletes ${tag} here. Copies on remotes stay; "Delete on …" removes one there.`],
      action: 'Delete tag',
      run: () => change(() => changes.deleteTag(path(), tag)),
    });
  }

  async function cleanup() {
    slots.clearError();
    let plan;
    try {
      plan = await cleanupPlan(path());
    } catch (error) {
      slots.error(errorText(error));
      return;
    }
    view.openDialog('cleanup', { plan, run: (names) => change(() => changes.deleteBranches(path(), names)) });
  }

  function restoreKept(refname) {
    const kept = state.kept.find((k) => k.refname === refname);
    if (!kept) return;
    view.confirm({ ...confirmations.restoreKept(kept), run: () => headRun(() => changes.restoreKept(path(), refname)) });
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
    } else publish(row, decision);
  }

  // The publish dialog: a new name on a remote, or recreating an upstream deleted there.
  function publish(row, decision) {
    const snapshot = state.snapshot;
    const recreate = decision.kind === 'recreate';
    const origin = snapshot.remotes.find((r) => r.name === 'origin') ?? snapshot.remotes[0];
    const branch = row.name;
    view.openDialog('publish', {
      row,
      remotes: snapshot.remotes,
      remoteBranches: snapshot.remoteBranches ?? [],
      question: recreate ? decision.question : null,
      remote: recreate ? decision.remote : origin.name,
      name: recreate ? decision.remoteBranch : branch,
      run: (remote, name) => jobs.push({ branch, remote, remoteBranch: name.trim(), setUpstream: !recreate }),
      track: (remote, name) => change(() => changes.trackBranch(path(), branch, `${remote}/${name.trim()}`)),
    });
  }

  function deleteRemote(remote, kind, name) {
    const hasLocal = Boolean(state.snapshot?.rows.some((r) => r.name === name && r.local));
    view.confirm({ ...confirmations.deleteOnServer(remote, kind, name, hasLocal), run: () => jobs.deleteRemote(remote, kind, name) });
  }

  function unlock(file, force) {
    if (!force) return jobs.lfsLock({ kind: 'unlock', path: file, force: false });
    const owner = state.locks?.locks?.find((l) => l.path === file)?.owner ?? null;
    view.confirm({ ...confirmations.forceUnlock(file, owner), run: () => jobs.lfsLock({ kind: 'unlock', path: file, force: true }) });
  }

  return {
    jobs,
    checkout,
    openWorktree: (worktreePath) => view.openWorktree(worktreePath),
    newWorktree: (branch, at) => view.openDialog('worktree', { branch: branch ?? null, at: at ?? null }),
    pull: jobs.pull,
    push,
    pushTag: jobs.pushTag,
    track: (branch) => track(branch, 'local'),
    trackFrom: (remoteBranch) => track(remoteBranch, 'remote'),
    untrack: (branch) => change(() => changes.untrackBranch(path(), branch)),
    create,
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
    rename,
    deleteBranch,
    deleteTag,
    deleteRemote,
    discard: (paths) => discard(paths, false),
    discardUnstaged: (paths) => discard(paths, true),
    ignore: (pattern, local) => change(() => changes.ignorePattern(path(), pattern, local), { after: () => loader.reloadChanges() }),
    lock: (file) => jobs.lfsLock({ kind: 'lock', path: file }),
    refreshLocks: () => jobs.lfsLock({ kind: 'list' }),
    unlock,
    cherryPick: (id) => headRun(() => changes.cherryPick(path(), id, view.identity())),
    revert: (id) => headRun(() => changes.revertCommit(path(), id, view.identity())),
    reset,
    undoCommit: () => headRun(() => changes.undoCommit(path())),
    merge,
    abortMerge,
    stash: () =>
      view.openDialog('stash', {
        run: (message, includeUntracked) => change(() => changes.stashSave(path(), message, includeUntracked, view.identity()), { after: () => loader.reloadChanges() }),
      }),
    stashApply: (index, pop) => headRun(() => changes.stashApply(path(), index, pop)),
    stashDrop,
    restoreKept,
    dropKept: (refname) => view.confirm({ ...confirmations.dropKept(refname), run: () => change(() => changes.dropKept(path(), refname)) }),
    dropMany,
    cleanup,
    fetch: jobs.fetch,
    pullAll: jobs.pullAll,
    updateSubmodules: jobs.updateSubmodules,
    lfsPull: jobs.lfsPull,
    // The dialog runs its plan as a sync job and is given the result.
    align: () => view.openDialog('align', { error: null, run: (plan) => jobs.align(plan) }),
  };
}
