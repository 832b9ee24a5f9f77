// Fleet paths: how the front end names a repository on another machine of the fleet, and the
// commands that carry the guard of what the window last saw of it.

const prefix = 'fleet://';

// "fleet://" + machine + "/" + the origin URL as a URI component; the machine is not encoded.
export function fleetPath(machine, originUrl) {
  return `${prefix}${machine}/${encodeURIComponent(originUrl)}`;
}

// The machine and the repository's URL of a fleet path, or null for any other text. Throws
// URIError when the URL part is not valid URI-component encoding.
export function parseFleetPath(text) {
  if (typeof text !== 'string' || !text.startsWith(prefix)) return null;
  const rest = text.slice(prefix.length);
  const slash = rest.indexOf('/');
  if (slash <= 0) return null;
  return { machine: rest.slice(0, slash), url: decodeURIComponent(rest.slice(slash + 1)) };
}

// The changing commands the other machine refuses when its repository moved since the window
// last looked.
export const guardedCommands = new Set([
  'stage_paths',
  'unstage_paths',
  'create_commit',
  'checkout',
  'create_branch',
  'create_tag',
  'track_branch',
  'untrack_branch',
  'cherry_pick',
  'revert_commit',
  'undo_commit',
  'merge_into',
  'reset',
  'delete_branch',
  'delete_tag',
  'rename_branch',
  'discard_changes',
  'stash_save',
  'stash_apply',
  'stash_drop',
  'stash_drop_many',
  'restore_kept',
  'drop_kept',
  'drop_kept_many',
  'start_push_job',
  'start_pull_job',
  'start_pull_all_job',
  'start_lfs_pull_job',
  'start_update_submodules_job',
  'start_align_job',
  'start_push_tag_job',
  'start_delete_remote_job',
]);
