// What the align dialog computes without a screen: its rows, the names and tags they show, the
// generated message, the plan it hands out and the reason it can't yet. The message and the rows
// say what the align job records: the submodules the plan moves, and every submodule enclosing
// one of them, which gets a combined commit of its own; nothing else.

export const shortId = (id) => (id ? id.slice(0, 7) : 'nothing');

// Whole days since `time` (Unix seconds).
export function commitAge(time, now = Date.now() / 1000) {
  const days = Math.floor((now - time) / 86400);
  if (days < 1) return 'today';
  if (days === 1) return 'yesterday';
  return `${days} days ago`;
}

// One row per submodule, in the listing's order, nothing picked.
export function alignRows(submodules) {
  return submodules.map((s) => ({
    path: s.path,
    depth: s.depth,
    recorded: s.recorded ?? null,
    choice: null,
    ownTag: null,
    pushTag: null,
    setUp: s.state !== 'not_set_up',
    ownChanges: s.state === 'changed',
  }));
}

const findCommit = (commits, id) => (id ? (commits ?? []).find((c) => c.id === id) : undefined);
const commitName = (commit, id) => commit?.tags?.[0] ?? shortId(id);

export const recordedName = (row, commits) => commitName(findCommit(commits, row.recorded), row.recorded);
export const choiceName = (row, commits) => (row.choice ? commitName(findCommit(commits, row.choice), row.choice) : '');

export const rowMoves = (row) => row.choice != null && row.choice !== row.recorded;

// The tag a row gets: its own, else the repository's, and only when it moves.
export function rowTag(row, repoTag) {
  if (!rowMoves(row)) return '';
  return (row.ownTag ?? repoTag ?? '').trim();
}

// Unset counts as on.
export const tagPushed = (tag, setting) => tag !== '' && setting !== false;

const encloses = (outer, inner) => inner.path.startsWith(`${outer.path}/`);

// The paths of the rows that get a combined commit: those enclosing a row that moves.
export function combinedPaths(rows) {
  const moving = rows.filter(rowMoves);
  return new Set(rows.filter((row) => moving.some((m) => encloses(row, m))).map((row) => row.path));
}

// The branch the combined commits go on: the new branch when one is named, else the checked-out one.
export function commitBranch(form, branch) {
  const name = form.where === 'new' ? form.newBranch.trim() : '';
  return name || branch;
}

// What a row without a pick shows: it stays, or (`combinedOn` a branch) it gets a combined commit
// that records its submodules' new commits.
export const keepText = (name, combinedOn) =>
  combinedOn ? `Combined commit on ${combinedOn}: records its submodules' new commits` : `Unchanged: stays at ${name}`;

function messageLine(row, form, branch, combined) {
  const lists = form.lists ?? {};
  const indent = '  '.repeat(Math.max(0, row.depth - 1));
  const from = recordedName(row, lists[row.path]);
  const commitText = `combined commit on ${branch}`;
  let to;
  if (rowMoves(row)) to = combined ? `${choiceName(row, lists[row.path])} + ${commitText}` : choiceName(row, lists[row.path]);
  else if (combined) to = commitText;
  else return `${indent}${row.path}: unchanged`;
  const tag = rowTag(row, form.tag);
  return `${indent}${row.path}: ${from} → ${to}${tag ? ` (tag ${tag})` : ''}`;
}

export function generatedMessage(form, branch) {
  const tag = (form.tag ?? '').trim();
  const target = commitBranch(form, branch);
  const combined = combinedPaths(form.rows);
  const lines = form.rows.map((row) => messageLine(row, form, target, combined.has(row.path)));
  return [tag ? `Align submodules for ${tag}` : 'Align submodules', '', ...lines].join('\n');
}

export const messageText = (form, branch) => form.message ?? generatedMessage(form, branch);

// The plan in the front end's form; the backend client sends it with the record's own keys.
export function alignPlan(form, branch, identity) {
  const tag = (form.tag ?? '').trim();
  const newBranch = form.where === 'new' ? form.newBranch.trim() : '';
  return {
    newBranch: newBranch || null,
    tag: tag || null,
    pushTag: tagPushed(tag, form.pushTag),
    items: form.rows.map((row) => {
      const own = rowTag(row, form.tag);
      return { path: row.path, commit: rowMoves(row) ? row.choice : null, tag: own || null, pushTag: tagPushed(own, row.pushTag) };
    }),
    message: messageText(form, branch),
    push: form.pushAll,
    authorName: identity?.name ?? '',
    authorEmail: identity?.email ?? '',
  };
}

// Why the plan can't be submitted yet, or null.
export function alignReason(form, identity) {
  if (!identity) return 'Set a name and email on the profile first: the commits are made as it.';
  const changed = form.rows.find((row) => row.ownChanges);
  if (changed) return `${changed.path} has changes of its own: commit, stash or discard them in it first.`;
  if (form.where === 'new' && !form.newBranch.trim()) return 'Name the new branch.';
  if (!form.rows.some(rowMoves)) return 'Pick a commit for at least one submodule.';
  return null;
}

// Whether a commit of the list matches the filter (trimmed, ignoring case).
export function commitMatches(commit, filter) {
  const needle = filter.trim().toLowerCase();
  if (!needle) return true;
  const texts = [commit.id, commit.summary, commit.author, ...(commit.tags ?? []), ...(commit.branches ?? [])];
  return texts.some((text) => (text ?? '').toLowerCase().includes(needle));
}
