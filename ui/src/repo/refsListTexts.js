// Labels and tooltips of the refs panel's stash, submodule and kept rows.

export function stashTitle(stash) {
  const branch = stash.branch ? ` — made on ${stash.branch}` : '';
  const untracked = stash.untracked ? ', untracked files included' : '';
  return `stash@{${stash.index}}: ${stash.message}${branch}${untracked}. Right-click to pop, apply or drop.`;
}

export function keptLabel(kept) {
  if (kept.kind === 'work') return 'Uncommitted work, before a discard';
  if (kept.kind === 'stash') return `Dropped stash: ${kept.summary}`;
  return `${kept.branch} before it moved`;
}

const short = (id) => (id ? id.slice(0, 7) : 'none');

export function submoduleLabel(sub, topDepth) {
  return (sub.depth ?? 0) > topDepth ? sub.path.split('/').pop() : sub.path;
}

export function submoduleTitle(sub) {
  const detail =
    sub.state === 'moved'
      ? `at ${short(sub.checkedOut)}, recorded ${short(sub.recorded)} (${sub.ahead} ahead, ${sub.behind} behind)`
      : `recorded ${short(sub.recorded)}`;
  const url = sub.url ? ` — ${sub.url}` : '';
  return `${sub.path}: ${detail}${url}. Click to open it.`;
}
