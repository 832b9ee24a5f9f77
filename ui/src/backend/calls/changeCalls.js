// Changing a repository; each resolves with the reply's message and keeps its command lines for
// the status log. `identity` is the repository's commit identity (`repoIdentity`) or null.
import { runChange } from '../runChange.js';

const author = (identity) => ({ authorName: identity?.name ?? '', authorEmail: identity?.email ?? '' });
const change = (path, command, args) => runChange(path, command, { path, ...args });

export const stagePaths = (path, paths) => change(path, 'stage_paths', { paths });
export const unstagePaths = (path, paths) => change(path, 'unstage_paths', { paths });
export const createCommit = (path, summary, description, identity) =>
  change(path, 'create_commit', { summary, description, ...author(identity) });
export const createBranch = (path, name, at) => change(path, 'create_branch', { name, at });
export const createTag = (path, name, at, message, identity) =>
  change(path, 'create_tag', {
    name,
    at,
    message,
    taggerName: identity?.name ?? '',
    taggerEmail: identity?.email ?? '',
  });
export const trackBranch = (path, branch, upstream) => change(path, 'track_branch', { branch, upstream });
export const untrackBranch = (path, branch) => change(path, 'untrack_branch', { branch });
export const renameBranch = (path, branch, name) => change(path, 'rename_branch', { branch, name });
export const deleteBranch = (path, branch) => change(path, 'delete_branch', { branch });
export const deleteBranches = (path, names) => change(path, 'delete_branches', { names });
export const deleteTag = (path, tag) => change(path, 'delete_tag', { tag });
export const cherryPick = (path, id, identity) => change(path, 'cherry_pick', { id, ...author(identity) });
export const revertCommit = (path, id, identity) => change(path, 'revert_commit', { id, ...author(identity) });
export const undoCommit = (path) => change(path, 'undo_commit', {});
export const mergeInto = (path, target, source, identity, { startConflicts = false, noFf = false } = {}) =>
  change(path, 'merge_into', { target, source, ...author(identity), startConflicts, noFf });
export const reset = (path, id, mode) => change(path, 'reset', { id, mode });
export const discardChanges = (path, paths) => change(path, 'discard_changes', { paths });
export const discardUnstaged = (path, paths) => change(path, 'discard_unstaged', { paths });
export const ignorePattern = (path, pattern, local) => change(path, 'ignore_pattern', { pattern, local });
export const stashSave = (path, message, includeUntracked, identity) =>
  change(path, 'stash_save', { message, includeUntracked, ...author(identity) });
export const stashApply = (path, index, pop) => change(path, 'stash_apply', { index, pop });
export const stashDrop = (path, index) => change(path, 'stash_drop', { index });
export const stashDropMany = (path, indices) => change(path, 'stash_drop_many', { indices });
export const restoreKept = (path, refname) => change(path, 'restore_kept', { refname });
export const dropKept = (path, refname) => change(path, 'drop_kept', { refname });
export const dropKeptMany = (path, refnames) => change(path, 'drop_kept_many', { refnames });
// `request` keeps the back end's own keys: branch, create_at, folder, ignore_in_main, copy.
export const addWorktree = (path, request) => change(path, 'add_worktree', { request });
export const removeWorktree = (path, name, force) => change(path, 'remove_worktree', { name, force });
export const saveConflictResult = (path, file, content) => change(path, 'save_conflict_result', { file, content });
export const resolveConflict = (path, file, content) => change(path, 'resolve_conflict', { file, content });
export const takeConflictSide = (path, file, side) => change(path, 'take_conflict_side', { file, side });
export const abortMerge = (path) => change(path, 'abort_merge', {});
