// Repository readings in the front end's form: snapshot, status, log rows, changed files and the
// smaller replies of the reading commands. A plain copy; nothing is validated.

const list = (items, convert) => (items ?? []).map(convert);

export function toBranchBrief(b) {
  return { name: b.name, isHead: b.is_head, upstream: b.upstream, ahead: b.ahead, behind: b.behind };
}

export function toWorktree(w) {
  return {
    name: w.name,
    path: w.path,
    isMain: w.is_main,
    isCurrent: w.is_current,
    branch: w.branch,
    head: w.head,
    changedFiles: w.changed_files,
    locked: w.locked,
    missing: w.missing,
  };
}

function toRemote(r) {
  return { name: r.name, defaultBranch: r.default_branch, checkedAt: r.checked_at };
}

function toTagRow(t) {
  return {
    name: t.name,
    commit: t.commit,
    cells: list(t.cells, (c) => ({ state: c.state, serverCommit: c.server_commit })),
  };
}

function toLocalBranch(l) {
  return {
    isHead: l.is_head,
    upstream: l.upstream,
    upstreamState: l.upstream_state,
    ahead: l.ahead,
    behind: l.behind,
    unpublished: l.unpublished,
    heldBy: l.held_by,
    worktree: l.worktree,
  };
}

function toBranchCell(c) {
  return {
    state: c.state,
    refName: c.ref_name,
    deletedOnServer: c.deleted_on_server,
    ahead: c.ahead,
    behind: c.behind,
  };
}

function toBranchRow(r) {
  const row = { name: r.name };
  if (r.local) row.local = toLocalBranch(r.local);
  row.cells = list(r.cells, toBranchCell);
  row.containedIn = r.contained_in;
  row.base = r.base;
  row.notInBase = r.not_in_base;
  return row;
}

export function toSnapshot(s) {
  return {
    path: s.path,
    currentBranch: s.current_branch,
    head: s.head,
    detached: s.detached,
    branches: list(s.branches, toBranchBrief),
    remoteBranches: s.remote_branches,
    tags: s.tags,
    remotes: list(s.remotes, toRemote),
    worktrees: list(s.worktrees, toWorktree),
    tagRows: list(s.tag_rows, toTagRow),
    rows: list(s.rows, toBranchRow),
  };
}

export function toCommitRow(c) {
  return {
    id: c.id,
    shortId: c.short_id,
    summary: c.summary,
    author: c.author,
    time: c.time,
    parents: c.parents,
    refs: c.refs,
    lane: c.lane,
    incoming: c.incoming,
    outgoing: c.outgoing,
    through: c.through,
  };
}

export function toFileChange(f) {
  return {
    path: f.path,
    oldPath: f.old_path,
    status: f.status,
    additions: f.additions,
    deletions: f.deletions,
    submodule: f.submodule ?? false,
  };
}

export function toRepoStatus(s) {
  return {
    currentBranch: s.current_branch,
    upstream: s.upstream ?? null,
    changedFiles: s.changed_files,
    ahead: s.ahead,
    behind: s.behind,
    unpushedBranches: s.unpushed_branches,
    submodulesOut: s.submodules_out ?? 0,
    lastActivity: s.last_activity,
    worktrees: list(s.worktrees, toWorktree),
  };
}

export function toCommitLog(r) {
  return { rows: list(r.rows, toCommitRow), laneCount: r.lane_count, hasMore: r.has_more, total: r.total ?? null };
}

export function toCommitContext(r) {
  return {
    onLineOf: r.on_line_of,
    merged: list(r.merged, (m) => ({ merge: m.merge, shortId: m.short_id, summary: m.summary, into: m.into })),
    containedIn: r.contained_in,
  };
}

export function toCommitDetail(r) {
  return {
    id: r.id,
    message: r.message,
    authorName: r.author_name,
    authorEmail: r.author_email,
    time: r.time,
    parents: r.parents,
    files: list(r.files, toFileChange),
  };
}

function toMergeState(m) {
  if (m == null) return null;
  return { source: m.source, sourceId: m.source_id, target: m.target, message: m.message };
}

export function toWorkingChanges(r) {
  return {
    staged: list(r.staged, toFileChange),
    unstaged: list(r.unstaged, toFileChange),
    conflicted: r.conflicted,
    merge: toMergeState(r.merge),
  };
}

export function toConflictFile(r) {
  return {
    path: r.path,
    kind: r.kind,
    ours: r.ours,
    theirs: r.theirs,
    base: r.base,
    regions: r.regions,
    eol: r.eol,
    finalNewline: r.final_newline,
    saved: r.saved,
  };
}

export function toSubmoduleRows(rows) {
  return list(rows, ({ checked_out, ...rest }) => ({ ...rest, checkedOut: checked_out }));
}

export function toStashRows(rows) {
  return list(rows, ({ untracked_commit, ...rest }) => ({ ...rest, untrackedCommit: untracked_commit }));
}

export function toSubmoduleCommits(rows) {
  return list(rows, ({ on_server, ...rest }) => ({ ...rest, onServer: on_server }));
}

export function toIgnoredEntries(rows) {
  return list(rows, (e) => ({ path: e.path, isDir: e.is_dir, size: e.size }));
}

export function toLfsLocks(r) {
  return {
    checkedAt: r.checked_at,
    locks: list(r.locks, (l) => ({ id: l.id, path: l.path, owner: l.owner, lockedAt: l.locked_at, mine: l.mine })),
  };
}

export function toResetPreview(r) {
  return { branch: r.branch, leaving: r.leaving, unique: r.unique, changedFiles: r.changed_files };
}
