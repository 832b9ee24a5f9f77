// What agents may do: the action groups, the modes, the levels, how a level becomes rules, how
// rule sets combine into a result, and how a result reads in one line.

export const modeRank = { off: 0, ask: 1, allow: 2 };
export const modeLabels = { off: 'Off', ask: 'Ask', allow: 'Allow' };

export const groups = [
  {
    id: 'read',
    label: 'Read',
    asks: false,
    whole: true,
    actions: ['list_refs', 'commit_log', 'commit_detail', 'working_changes', 'file_diff', 'list_stashes', 'list_submodules', 'lfs_status', 'list_worktrees'],
  },
  { id: 'fetch', label: 'Fetch', asks: true, whole: false, actions: ['fetch', 'list_locks'] },
  { id: 'working_tree', label: 'Working tree', asks: true, whole: false, actions: ['stage', 'unstage', 'stash', 'stash_apply'] },
  { id: 'branches', label: 'Branches and tags', asks: true, whole: false, actions: ['create_branch', 'switch_branch', 'create_tag'] },
  { id: 'history', label: 'History', asks: true, whole: false, actions: ['commit', 'merge', 'cherry_pick', 'revert'] },
  { id: 'worktrees', label: 'Worktrees', asks: true, whole: false, actions: ['add_worktree', 'remove_worktree'] },
  { id: 'remote', label: 'Remote', asks: true, whole: false, actions: ['push', 'push_tag'] },
  { id: 'destructive', label: 'Destructive', asks: true, whole: false, actions: ['discard_changes', 'stash_drop'] },
  { id: 'other', label: 'LFS and submodules', asks: true, whole: false, actions: ['lfs_pull', 'update_submodules', 'lock_file', 'unlock_file'] },
];

export const actionDescriptions = {
  fetch: 'fetch',
  list_locks: 'list LFS locks',
  stage: 'stage',
  unstage: 'unstage',
  stash: 'stash',
  stash_apply: 'apply or pop a stash',
  create_branch: 'create a branch',
  switch_branch: 'switch branch',
  create_tag: 'create a tag',
  commit: 'commit',
  merge: 'merge',
  cherry_pick: 'cherry-pick',
  revert: 'revert',
  add_worktree: 'add a worktree',
  remove_worktree: 'remove a worktree',
  push: 'push',
  push_tag: 'push a tag',
  discard_changes: 'discard changes',
  stash_drop: 'drop a stash',
  lfs_pull: 'get LFS files',
  update_submodules: 'update submodules',
  lock_file: 'lock a file (LFS)',
  unlock_file: 'unlock a file (LFS)',
};

export const levels = [
  { id: 'read', label: 'Read' },
  { id: 'fetch', label: 'Fetch' },
  { id: 'write_ask', label: 'Write, asking each time' },
  { id: 'write', label: 'Write' },
  { id: 'push', label: 'Push, asking each time' },
  { id: 'push_always', label: 'Push without asking' },
];

const groupOfAction = new Map(groups.flatMap((g) => g.actions.map((a) => [a, g])));
export const groupOf = (action) => groupOfAction.get(action);
export const groupById = (id) => groups.find((g) => g.id === id);
export const allActions = groups.flatMap((g) => g.actions);

const writeActions = new Set(['stage', 'unstage', 'stash', 'stash_apply', 'create_branch', 'switch_branch', 'create_tag', 'commit', 'merge', 'cherry_pick', 'revert', 'lfs_pull', 'update_submodules']);
const pushActions = new Set(['push', 'push_tag', 'remove_worktree', 'discard_changes', 'stash_drop']);

function levelMode(level, action) {
  const at = levels.findIndex((l) => l.id === level);
  const from = (id) => at >= levels.findIndex((l) => l.id === id);
  if (groupOf(action)?.id === 'read') return 'allow';
  if (action === 'fetch' || action === 'list_locks') return from('fetch') ? 'allow' : 'off';
  if (writeActions.has(action)) return from('write') ? 'allow' : level === 'write_ask' ? 'ask' : 'off';
  if (action === 'add_worktree') return level === 'push_always' ? 'allow' : from('write_ask') ? 'ask' : 'off';
  if (action === 'lock_file' || action === 'unlock_file') return from('push') ? 'allow' : 'off';
  if (pushActions.has(action)) return level === 'push_always' ? 'allow' : level === 'push' ? 'ask' : 'off';
  return 'off';
}

export function levelRules(level) {
  const rules = {};
  for (const g of groups) {
    const modes = g.actions.map((a) => levelMode(level, a));
    if (modes.every((m) => m === modes[0])) rules[g.id] = modes[0];
    else g.actions.forEach((a, i) => (rules[a] = modes[i]));
  }
  return rules;
}

// The mode of one action over rule sets in order, and the index of the set that gave it (-1: none).
export function actionResult(ruleSets, action) {
  const group = groupOf(action);
  let mode = 'off';
  let from = -1;
  ruleSets.forEach((rules, i) => {
    if (rules?.[group.id] !== undefined) [mode, from] = [rules[group.id], i];
    if (rules?.[action] !== undefined) [mode, from] = [rules[action], i];
  });
  if (mode === 'ask' && !group.asks) mode = 'off';
  return { mode, from };
}

export function resultOf(ruleSets) {
  return Object.fromEntries(allActions.map((a) => [a, actionResult(ruleSets, a)]));
}

// One mode for several, or "mixed".
export function oneMode(modes) {
  return modes.every((m) => m === modes[0]) ? modes[0] : 'mixed';
}

function summaryWord(word, modes) {
  if (modes.every((m) => m === 'off')) return null;
  if (!modes.includes('allow')) return `${word} (asks)`;
  if (modes.includes('ask')) return `${word} (some asked)`;
  return word;
}

const changeGroups = ['working_tree', 'branches', 'history', 'worktrees', 'other'];

export function summaryText(result) {
  const mode = (a) => result[a].mode;
  if (mode('list_refs') !== 'allow') return 'Closed';
  const fetchWord = { allow: 'fetches', ask: 'fetches (asks)', off: null }[mode('fetch')];
  const changes = changeGroups.flatMap((id) => groupById(id).actions).map(mode);
  const words = [
    'reads',
    fetchWord,
    summaryWord('changes', changes),
    summaryWord('pushes', ['push', 'push_tag'].map(mode)),
    summaryWord('discards', ['discard_changes', 'stash_drop'].map(mode)),
  ].filter(Boolean);
  const text = words.join(', ');
  return text[0].toUpperCase() + text.slice(1);
}

// The next value of a cell: none → allow → ask → off → none, without ask where the group never asks.
export function nextRule(current, asks) {
  const cycle = asks ? [undefined, 'allow', 'ask', 'off'] : [undefined, 'allow', 'off'];
  const at = cycle.indexOf(current);
  return at < 0 ? undefined : cycle[(at + 1) % cycle.length];
}

export function withRule(rules, key, value) {
  const next = { ...rules };
  if (value === undefined) delete next[key];
  else next[key] = value;
  return next;
}

// The rule sets a repository combines: the program's, its profile's, its project's, its own.
export function repoRuleSets(access, repo) {
  const sets = [access.morvik ?? {}, access.profiles?.[repo.profileId] ?? {}];
  if (repo.projectId) sets.push(access.projects?.[repo.projectId] ?? {});
  sets.push(access.repos?.[repo.id] ?? {});
  return sets;
}
