// The context menus of the repository view: for each kind of item its entries in order, which are
// disabled and why, which are dangerous, and the view's action each one calls (`a`, by name).
import { divider } from '@/shell/normalizeMenu.js';
import { fileIgnoreChoices, folderIgnoreChoices } from './ignoreChoices.js';

export const busyReason = 'A job is running for this repository';
const dirtyReason = 'Commit, stash or discard your changes first';

const whenBusy = (ctx) => (ctx.busy ? busyReason : null);
const tracksNothing = (local) => !local.upstream || local.upstreamState === 'none' || local.upstreamState === 'remote_missing';

function remoteOf(ref, remotes) {
  const remote = remotes.find((r) => ref.startsWith(`${r.name}/`));
  return remote ? { remote: remote.name, branch: ref.slice(remote.name.length + 1) } : { remote: null, branch: ref };
}

export function copyMenu(pairs, a) {
  return {
    label: 'Copy',
    icon: 'copy',
    children: pairs.map(([label, value]) => ({ label, run: () => a.copy(value, label.toLowerCase()) })),
  };
}

function mergeEntries(ref, ctx, a, { local }) {
  const head = ctx.headBranch;
  if (!head || ref === head) return [];
  const entries = [];
  if (local) {
    const worktree = ctx.rows.find((row) => row.name === ref)?.local?.worktree;
    entries.push({
      label: `Merge ${head} into ${ref}`,
      icon: 'branch',
      disabled: worktree ? 'Checked out in another worktree: merge there' : null,
      run: () => a.merge(ref, head),
    });
  }
  entries.push({ label: `Merge ${ref} into ${head}`, icon: 'branch', run: () => a.merge(null, ref) });
  return entries;
}

function deleteOnServerEntry(ref, ctx, a) {
  const { remote, branch } = remoteOf(ref, ctx.remotes);
  return {
    label: `Delete ${ref} on the server…`,
    icon: 'trash',
    danger: true,
    disabled: remote ? whenBusy(ctx) : 'Its remote is not configured',
    run: () => a.deleteRemote(remote, 'branch', branch),
  };
}

export function remoteBranchMenu(ref, ctx, a) {
  const { remote, branch } = remoteOf(ref, ctx.remotes);
  return [
    { label: 'Check out as a local branch', icon: 'branch', run: () => a.checkout({ kind: 'remote', name: ref }) },
    divider,
    { label: 'New branch from here…', icon: 'plus', run: () => a.create('branch', ref) },
    { label: 'Track it from a local branch…', icon: 'link', run: () => a.trackFrom(ref) },
    ...mergeEntries(ref, ctx, a, { local: false }),
    divider,
    ...(remote ? [{ label: `Check ${remote}`, icon: 'refresh', disabled: whenBusy(ctx), run: () => a.check(remote) }] : []),
    divider,
    copyMenu([['Branch name', remote ? branch : ref], ['Remote ref', ref]], a),
    divider,
    deleteOnServerEntry(ref, ctx, a),
  ];
}

export function branchMenu(row, ctx, a) {
  const local = row.local;
  if (!local) return remoteBranchMenu(row.cells.find((cell) => cell.refName)?.refName ?? row.name, ctx, a);
  const b = row.name;
  const isHead = local.isHead;
  const worktree = local.worktree;
  const nothing = tracksNothing(local);
  const entries = [];
  if (worktree) entries.push({ label: 'Open its worktree', icon: 'folder', run: () => a.openWorktree(worktree) });
  else if (!isHead) entries.push({ label: `Check out ${b}`, icon: 'branch', run: () => a.checkout({ kind: 'branch', name: b }) });
  entries.push(divider, {
    label: `Pull ${b}`,
    icon: 'arrow-down',
    disabled: whenBusy(ctx) ?? (nothing ? `${b} tracks nothing: Push publishes it` : null),
    run: () => a.pull(b),
  });
  entries.push({ label: nothing ? `Publish ${b}…` : `Push ${b}`, icon: 'arrow-up', disabled: whenBusy(ctx), run: () => a.push(b) });
  entries.push(divider);
  if (local.upstream && local.upstreamState !== 'none') {
    entries.push({ label: `Stop tracking ${local.upstream}`, icon: 'x', run: () => a.untrack(b) });
  } else {
    entries.push({
      label: 'Track a remote branch…',
      icon: 'link',
      disabled: ctx.remotes.length === 0 ? 'No remotes' : null,
      run: () => a.track(b),
    });
  }
  entries.push(divider, ...mergeEntries(b, ctx, a, { local: true }), divider);
  entries.push({ label: 'New branch from here…', icon: 'plus', run: () => a.create('branch', b) });
  entries.push({ label: 'New tag here…', icon: 'tag', run: () => a.create('tag', b) });
  if (!isHead && !worktree) entries.push({ label: 'Open in a new worktree…', icon: 'folder', run: () => a.newWorktree(b, null) });
  const copies = [['Branch name', b]];
  if (local.upstream) copies.push(['Upstream name', local.upstream]);
  entries.push(divider, copyMenu(copies, a), divider);
  entries.push({
    label: 'Rename…',
    icon: 'edit',
    disabled: worktree ? 'Checked out in another worktree: rename it there' : null,
    run: () => a.rename(b),
  });
  entries.push({
    label: `Delete ${b}…`,
    icon: 'trash',
    danger: true,
    disabled: isHead ? 'Checked out here: switch to another branch first' : worktree ? 'Checked out in another worktree' : null,
    run: () => a.deleteBranch(b),
  });
  if (local.upstream && local.upstreamState === 'tracked') entries.push(deleteOnServerEntry(local.upstream, ctx, a));
  return entries;
}

export function tagMenu(tag, ctx, a) {
  const row = ctx.tagRows.find((t) => t.name === tag);
  const stateOn = (index) => row?.cells[index]?.state;
  return [
    { label: 'Check out (detached)', icon: 'tag', run: () => a.checkout({ kind: 'commit', id: `refs/tags/${tag}` }) },
    divider,
    ...ctx.remotes.map((remote, index) => ({
      label: `Push to ${remote.name}${stateOn(index) === 'same' ? ' (already there)' : ''}`,
      icon: 'arrow-up',
      disabled: whenBusy(ctx),
      run: () => a.pushTag(tag, remote.name),
    })),
    divider,
    { label: 'New branch from here…', icon: 'plus', run: () => a.create('branch', tag) },
    divider,
    copyMenu([['Tag name', tag]], a),
    divider,
    { label: `Delete ${tag}…`, icon: 'trash', danger: true, run: () => a.deleteTag(tag) },
    ...ctx.remotes
      .filter((remote, index) => !row || stateOn(index) !== 'missing')
      .map((remote) => ({
        label: `Delete ${tag} on ${remote.name}…`,
        icon: 'trash',
        danger: true,
        disabled: whenBusy(ctx),
        run: () => a.deleteRemote(remote.name, 'tag', tag),
      })),
  ];
}

export function refMenu(ref, ctx, a) {
  if (ref.kind === 'tag') return tagMenu(ref.name, ctx, a);
  if (ref.kind === 'remote') return remoteBranchMenu(ref.name, ctx, a);
  const row = ctx.rows.find((r) => r.name === ref.name && r.local);
  return row ? branchMenu(row, ctx, a) : [];
}

const mergeReason = "A merge commit: that needs choosing which parent to compare with, which isn't supported yet";

export function commitMenu(c, ctx, a) {
  const isHead = c.id === ctx.head;
  const isMerge = c.parents.length > 1;
  const entries = [];
  if (isHead && ctx.headUnpublished && c.parents.length > 0) {
    entries.push({ label: 'Cancel this commit', icon: 'x', run: () => a.undoCommit() }, divider);
  }
  if (c.id !== ctx.detachedAt) {
    entries.push({ label: 'Check out this commit (detached)', icon: 'branch', run: () => a.checkout({ kind: 'commit', id: c.id }) });
  }
  entries.push(
    divider,
    { label: 'New branch here…', icon: 'plus', run: () => a.create('branch', c.id) },
    { label: 'New tag here…', icon: 'tag', run: () => a.create('tag', c.id) },
    { label: 'New worktree here…', icon: 'folder', run: () => a.newWorktree(null, c.id) },
    divider,
  );
  if (ctx.head) {
    if (!isHead) {
      entries.push({ label: `Cherry-pick into ${ctx.headName}`, icon: 'check', disabled: isMerge ? mergeReason : null, run: () => a.cherryPick(c.id) });
    }
    entries.push({ label: 'Revert this commit', icon: 'refresh', disabled: isMerge ? mergeReason : null, run: () => a.revert(c.id) });
    if (!isHead) {
      entries.push({
        label: `Reset ${ctx.headName} here`,
        icon: 'arrow-down',
        children: [
          { label: 'Soft: keep the changes staged', run: () => a.reset(c.id, 'soft') },
          { label: 'Mixed: keep the changes in the files', run: () => a.reset(c.id, 'mixed') },
          { label: 'Hard: discard the changes…', danger: true, run: () => a.reset(c.id, 'hard') },
        ],
      });
    }
  }
  if (c.refs.length > 0) {
    entries.push(divider, {
      label: 'On this commit',
      icon: 'branch',
      children: c.refs.map((ref) => ({ label: ref.name, icon: ref.kind === 'tag' ? 'tag' : 'branch', children: refMenu(ref, ctx, a) })),
    });
  }
  entries.push(divider, copyMenu([['Commit SHA', c.id], ['Short SHA', c.shortId], ['Summary', c.summary]], a));
  return entries;
}

export function workingChangesMenu(changes, a) {
  const unstaged = changes.unstaged.map((f) => f.path);
  const staged = changes.staged.map((f) => f.path);
  const anything = unstaged.length + staged.length > 0;
  return [
    { label: 'Stage all', icon: 'plus', disabled: unstaged.length ? null : 'Nothing unstaged', run: () => a.stage(unstaged) },
    { label: 'Unstage all', icon: 'x', disabled: staged.length ? null : 'Nothing staged', run: () => a.unstage(staged) },
    divider,
    { label: 'Commit…', icon: 'check', run: () => a.focusCommit() },
    { label: 'Stash changes…', icon: 'archive', disabled: anything ? null : 'Nothing to stash', run: () => a.stash() },
    divider,
    {
      label: 'Discard all changes…',
      icon: 'trash',
      danger: true,
      disabled: anything || changes.conflicted.length ? null : 'Nothing to discard',
      run: () => a.discard(null),
    },
    { label: 'Discard unstaged changes…', icon: 'trash', danger: true, disabled: unstaged.length ? null : 'Nothing unstaged', run: () => a.discardUnstaged(null) },
  ];
}

function ignoreMenu(choices, a) {
  const heading = (label) => ({ label, disabled: 'Pick one below' });
  const pick = (local) => choices.map((c) => ({ label: c.label, run: () => a.ignore(c.pattern, local) }));
  return {
    label: 'Ignore',
    icon: 'eye-off',
    children: [
      heading('In .gitignore (shared: a change to commit)'),
      ...pick(false),
      divider,
      heading('On this machine only (.git/info/exclude)'),
      ...pick(true),
    ],
  };
}

export function folderMenu(folder, a) {
  const f = folder.path;
  const entries = [
    folder.staged
      ? { label: `Unstage ${f}/`, icon: 'x', run: () => a.unstage(folder.leaves) }
      : { label: `Stage ${f}/`, icon: 'plus', run: () => a.stage(folder.leaves) },
    divider,
    { label: 'Discard folder…', icon: 'trash', danger: true, run: () => a.discard(folder.leaves) },
  ];
  if (!folder.staged && folder.untracked) entries.push(divider, ignoreMenu(folderIgnoreChoices(f), a));
  return entries;
}

export function fullPath(repoPath, path) {
  const separator = repoPath.includes('\\') ? '\\' : '/';
  return `${repoPath.replace(/[\\/]+$/, '')}${separator}${path.replaceAll('/', separator)}`;
}

// `file`: path, status, staged (true, false, or absent outside the changes panel), lock (absent
// when LFS locking does not apply, null when unlocked).
export function fileMenu(file, repoPath, a) {
  const p = file.path;
  const full = fullPath(repoPath, p);
  const hasStaged = file.staged === true || file.staged === false;
  const deleted = file.status === 'deleted' ? 'Deleted: nothing in the folder to open' : null;
  const entries = [];
  if (hasStaged) {
    entries.push(file.staged ? { label: 'Unstage', icon: 'x', run: () => a.unstage([p]) } : { label: 'Stage', icon: 'plus', run: () => a.stage([p]) }, divider);
  }
  entries.push(
    { label: 'Open', icon: 'external-link', disabled: deleted, run: () => a.openFile(full) },
    { label: 'Show in folder', icon: 'folder', disabled: deleted, run: () => a.revealFile(full) },
    divider,
    copyMenu([['Path', p], ['Full path', full]], a),
  );
  if (hasStaged) entries.push(divider, { label: 'Discard changes…', icon: 'trash', danger: true, run: () => a.discard([p]) });
  if (file.staged === false && file.status === 'added') entries.push(divider, ignoreMenu(fileIgnoreChoices(p), a));
  if (file.lock !== undefined) {
    entries.push(divider);
    const lock = file.lock;
    if (!lock) entries.push({ label: 'Lock', icon: 'lock', run: () => a.lock(p) });
    else if (lock.mine) entries.push({ label: 'Unlock', icon: 'lock-open', run: () => a.unlock(p, false) });
    else entries.push({ label: `Unlock (${lock.owner} holds it)…`, danger: true, run: () => a.unlock(p, true) });
  }
  return entries;
}

export function stashMenu(stash, clean, a) {
  const reason = clean ? null : dirtyReason;
  return [
    { label: 'Pop (apply and drop)', icon: 'check', disabled: reason, run: () => a.stashApply(stash.index, true) },
    { label: 'Apply (keep it)', icon: 'copy', disabled: reason, run: () => a.stashApply(stash.index, false) },
    divider,
    { label: 'Drop…', icon: 'trash', danger: true, run: () => a.stashDrop(stash.index) },
  ];
}

const keptLabels = { work: 'Restore the files…', stash: 'Back to the stashes…', branch: 'Put the branch back…' };

export function keptMenu(kept, clean, a) {
  return [
    {
      label: keptLabels[kept.kind] ?? keptLabels.branch,
      icon: 'refresh',
      disabled: kept.kind === 'work' && !clean ? dirtyReason : null,
      run: () => a.restoreKept(kept.refname),
    },
    { label: 'New branch here…', icon: 'branch', run: () => a.create('branch', kept.id) },
    divider,
    { label: 'Delete…', icon: 'trash', danger: true, run: () => a.dropKept(kept.refname) },
  ];
}
