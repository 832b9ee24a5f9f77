// The confirmations of the repository view's actions: title, help topic, lines, files and the
// action's label. `run` is added by the caller.
const short = (id) => (id ?? '').slice(0, 7);
const plural = (n, one, many) => (n === 1 ? one : many);

export const countText = (n) => (n > 999 ? '999+ commits' : n === 1 ? '1 commit' : `${n} commits`);

// The name a refused checkout is asked about.
export function checkoutName(target) {
  if (target.kind !== 'commit') return target.name;
  const id = target.id;
  if (id.startsWith('refs/')) return id.replace(/^refs\/(tags|heads)\//, '').replace(/^refs\//, '');
  return short(id);
}

export function stashRetry(kind, name, refusal) {
  const reason = refusal.replace(/( — commit them first|: commit or discard them first)$/, '.');
  const merge = kind === 'merge';
  return {
    title: merge ? `Stash and merge ${name}?` : `Stash and switch to ${name}?`,
    help: 'stashes',
    lines: [reason, 'Your changes, untracked files included, go into the Stashes list first; pop them back when you want them.'],
    action: merge ? 'Stash and merge' : 'Stash and switch',
    message: merge ? `Before merging ${name}` : `Before switching to ${name}`,
  };
}

function leavingClause(preview, branch) {
  const { leaving, unique } = preview;
  if (leaving === 0) return `No commit leaves ${branch}`;
  const count = countText(leaving);
  let clause = leaving === 1 ? `${count} leaves ${branch}` : `${count} leave ${branch}`;
  if (unique > 0) {
    const which = unique === leaving ? (leaving === 1 ? 'it is' : 'all of them') : `${unique} of them`;
    clause += ` — ${which} on no other branch, tag or remote, reachable afterwards only by id`;
  }
  return clause;
}

function modeClause(mode, changedFiles) {
  if (mode === 'soft') return 'their changes stay, staged.';
  if (mode === 'mixed') return 'their changes stay in your files, unstaged.';
  if (changedFiles > 0) return `their changes are discarded, and so are your ${changedFiles} uncommitted change${changedFiles === 1 ? '' : 's'}. This can't be undone.`;
  return "their changes are discarded. This can't be undone.";
}

const distinctPaths = (files) => [...new Set(files.map((f) => f.path))];

export function resetConfirmation(preview, id, mode, changes) {
  const branch = preview.branch ?? 'HEAD';
  const files = mode === 'hard' ? distinctPaths([...(changes?.staged ?? []), ...(changes?.unstaged ?? [])]) : [];
  return {
    title: `Reset ${branch} to ${short(id)} (${mode})`,
    help: 'reset',
    lines: [`Moves ${branch} to ${short(id)}. ${leavingClause(preview, branch)}; ${modeClause(mode, preview.changedFiles)}`],
    files: files.length ? files : undefined,
    action: `Reset (${mode})`,
  };
}

const within = (files, paths) => (paths ? files.filter((f) => paths.some((p) => f.path === p || f.path.startsWith(`${p.replace(/\/$/, '')}/`))) : files);

// One entry per path, where it first occurs, with the status of its last occurrence.
function onePerPath(files) {
  const byPath = new Map();
  for (const f of files) byPath.set(f.path, byPath.has(f.path) ? { ...byPath.get(f.path), status: f.status } : f);
  return [...byPath.values()];
}

const fileLine = (f) => (f.status === 'added' || f.status === 'new' ? `${f.path} (new: deleted)` : f.path);

export function discardConfirmation(changes, paths, unstagedOnly) {
  const listed = onePerPath(within(unstagedOnly ? changes.unstaged : [...changes.staged, ...changes.unstaged], paths));
  if (listed.length === 0) return null;
  const one = listed.length === 1 ? listed[0].path : null;
  const kept = 'A copy of every uncommitted change is kept first, for 30 days (the note names it).';
  return {
    title: unstagedOnly
      ? one ? `Discard the unstaged changes to ${one}` : `Discard ${listed.length} unstaged changes`
      : one ? `Discard changes to ${one}` : `Discard ${listed.length} changed files`,
    help: 'discard',
    lines: [unstagedOnly ? `Their files go back to what is staged (or to the last commit); what is staged stays. ${kept}` : `They go back to their last commit — staged and unstaged changes both. ${kept}`],
    files: listed.map(fileLine),
    action: 'Discard',
  };
}

export function mergeConflicts(source, into, files) {
  return {
    title: `Merge ${source} with conflicts?`,
    help: 'resolve-conflicts',
    lines: [
      `Merging ${source} into ${into} conflicts in ${files.length === 1 ? 'one file' : `${files.length} files`}.`,
      'The merge stays in progress: the files get conflict markers, you resolve each one in the merge view, then commit. Abort puts everything back.',
    ],
    files,
    action: 'Start the merge',
  };
}

export const abortMerge = (source) => ({
  title: `Abort merging ${source}?`,
  help: 'resolve-conflicts',
  lines: ['HEAD, the staged changes and the files go back to how they were before the merge started.', 'What you resolved so far is lost, the results you saved included.'],
  action: 'Abort merge',
});

export const dropStash = (stash) => ({
  title: `Drop stash@{${stash.index}}`,
  help: 'stashes',
  lines: [`${stash.message}${stash.branch ? ` (made on ${stash.branch})` : ''}: its changes leave the list.`, 'Morvik keeps it 30 days as a backup ref, named in the note, so it can still be found.'],
  action: 'Drop',
});

export const dropStashes = (stashes) => ({
  title: `Drop ${stashes.length === 1 ? 'a stash' : `${stashes.length} stashes`}`,
  help: 'stashes',
  lines: ['Their changes leave the list. Morvik keeps each 30 days under Kept, so they can still be put back.'],
  files: stashes.map((s) => `stash@{${s.index}}: ${s.message}`),
  action: 'Drop',
});

export const dropKeptMany = (kept) => ({
  title: kept.length === 1 ? 'Delete what was kept' : `Delete ${kept.length} kept refs`,
  help: 'kept',
  lines: ['This is final: nothing keeps them. Commits only they hold can then be found by their id alone, until git cleans them up.'],
  files: kept.map((k) => `${k.refname} — ${k.summary}`),
  action: 'Delete',
});

export function restoreKept(kept) {
  const branch = kept.branch ?? kept.refname.split('/').slice(3).join('/');
  const line =
    kept.kind === 'work'
      ? 'Its changes come back into the working tree, unstaged, on top of what is checked out now. If they no longer fit, nothing changes.'
      : kept.kind === 'stash'
        ? 'It goes back to the Stashes list as stash@{0}.'
        : `${branch} goes back to ${short(kept.id)} (${kept.summary}). Where it is now is kept first, so this can be undone the same way.`;
  return { title: 'Put it back', help: 'kept', lines: [line], action: 'Put it back' };
}

export const dropKept = (refname) => ({
  title: 'Delete what was kept',
  help: 'kept',
  lines: [`${refname} goes. Commits only it holds can then be found by their id alone, until git cleans them up.`],
  action: 'Delete',
});

// Deleting a branch or tag on a remote, and what stays here.
export function deleteOnServer(remote, kind, name, hasLocal) {
  const stays =
    kind === 'tag' ? `Your tag ${name} here stays.` : hasLocal ? `Your local branch ${name} stays.` : 'Nothing here changes but its remote-tracking ref.';
  return {
    title: `Delete ${kind} ${name} on ${remote}`,
    help: 'delete-on-server',
    lines: [`Deletes ${kind} ${name} on ${remote}, for everyone who uses that remote.`, stays],
    action: 'Delete on the server',
  };
}

export const forceUnlock = (path, owner) => ({
  title: `Unlock ${path}`,
  help: 'git-lfs',
  lines: [
    `${owner ?? 'someone else'} holds this lock. Forcing it releases it for everyone: if they're still working on the file, their changes may clash with someone else's.`,
    'Better: ask them to unlock it.',
  ],
  action: 'Force unlock',
});

export const deleteBranchCount = (n) => `Delete ${n} ${plural(n, 'branch', 'branches')}`;
