// Starting background jobs; each answers the new job's id. `auth` is the repository's SSH key and
// agent use (`repoAuth`).
import { callRepository } from '../callRepository.js';
import { fromAlignPlan } from '../forms/jobs.js';

const keyOf = (auth) => ({ sshKeyPath: auth?.sshKeyPath ?? null, useAgent: auth?.useAgent ?? false });
const start = (command, args, auth) => callRepository(command, { ...args, ...keyOf(auth) });

export const startFetchJob = (repoPath, auth) => start('start_fetch_job', { repoPath }, auth);

// `request`: `branch`, `remote`, `remoteBranch`, `setUpstream`.
export const startPushJob = (repoPath, request, auth) =>
  start(
    'start_push_job',
    {
      repoPath,
      branch: request.branch,
      remote: request.remote,
      remoteBranch: request.remoteBranch,
      setUpstream: request.setUpstream,
    },
    auth,
  );

export const startPushTagJob = (repoPath, tag, remote, auth) =>
  start('start_push_tag_job', { repoPath, tag, remote }, auth);
export const startPullJob = (repoPath, branch, auth) => start('start_pull_job', { repoPath, branch }, auth);
export const startPullAllJob = (repoPath, auth) => start('start_pull_all_job', { repoPath }, auth);
export const startLfsPullJob = (repoPath, auth) => start('start_lfs_pull_job', { repoPath }, auth);

// `action`: kind "lock" with `path`, "unlock" with `path` and `force`, or "list".
export const startLfsLockJob = (repoPath, action, auth) => start('start_lfs_lock_job', { repoPath, action }, auth);

export const startUpdateSubmodulesJob = (repoPath, paths, auth) =>
  start('start_update_submodules_job', { repoPath, paths }, auth);

// `plan`: the align dialog's plan (`newBranch`, `tag`, `pushTag`, `items`, `message`, `push`,
// `authorName`, `authorEmail`), sent with the record's snake-case keys.
export const startAlignJob = (repoPath, plan, auth) => start('start_align_job', { repoPath, plan: fromAlignPlan(plan) }, auth);

export const startCheckJob = (repoPath, remote, auth) => start('start_check_job', { repoPath, remote }, auth);

// `request`: `remote`, `kind` ("branch" or "tag"), `name`.
export const startDeleteRemoteJob = (repoPath, request, auth) =>
  start('start_delete_remote_job', { repoPath, remote: request.remote, kind: request.kind, name: request.name }, auth);

export const startCloneJob = (url, dest, submodules, auth) => start('start_clone_job', { url, dest, submodules }, auth);
