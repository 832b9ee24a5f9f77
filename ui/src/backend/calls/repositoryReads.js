// Reading a repository: here, or through `fleet_call` for a fleet path.
import { callRepository } from '../callRepository.js';
import {
  toCommitContext,
  toCommitDetail,
  toCommitLog,
  toConflictFile,
  toIgnoredEntries,
  toLfsLocks,
  toRepoStatus,
  toResetPreview,
  toSnapshot,
  toStashRows,
  toSubmoduleCommits,
  toSubmoduleRows,
  toWorkingChanges,
} from '../forms/repository.js';
import { invoke } from '../bridge.js';
import { parseFleetPath } from '../fleetPaths.js';
import { keepCommands } from '../pendingCommands.js';

const read = async (command, args, convert) => {
  const reply = await callRepository(command, args);
  return convert ? convert(reply) : reply;
};

export const openRepository = (path) => read('open_repository', { path }, toSnapshot);
export const commitLog = (path, skip, limit, filter = null) =>
  read('commit_log', { path, skip, limit, filter }, toCommitLog);
export const commitContext = (path, id) => read('commit_context', { path, id }, toCommitContext);
// Gives up the context reads of a repository here; another machine's end by themselves.
export const cancelCommitContext = (path) => (parseFleetPath(path) ? Promise.resolve() : invoke('cancel_commit_context', { path }));
export const commitDetail = (path, id) => read('commit_detail', { path, id }, toCommitDetail);
export const workingChanges = (path) => read('working_changes', { path }, toWorkingChanges);
export const workingFileDiff = (path, filePath, staged) => read('working_file_diff', { path, filePath, staged });
export const fileDiff = (path, id, filePath) => read('file_diff', { path, id, filePath });
export const conflictFile = (path, file) => read('conflict_file', { path, file }, toConflictFile);
export const repoStatus = (path) => read('repo_status', { path }, toRepoStatus);
export const worktreeIgnoredEntries = (path) => read('worktree_ignored_entries', { path }, toIgnoredEntries);
export const listSubmodules = (path) => read('list_submodules', { path }, toSubmoduleRows);
export const submoduleCommits = (path, subPath) =>
  read('submodule_commits', { path, subPath, limit: 200 }, toSubmoduleCommits);
export const lfsStatus = (path) => read('lfs_status', { path });
export const lfsLocks = (path) => read('lfs_locks', { path }, toLfsLocks);
export const mergePreview = (path, target, source) => read('merge_preview', { path, target, source });
export const resetPreview = (path, id) => read('reset_preview', { path, id }, toResetPreview);
export const branchUniqueCommits = (path, branch) => read('branch_unique_commits', { path, branch });
export const listKept = (path) => read('list_kept', { path });
export const listStashes = (path) => read('list_stashes', { path }, toStashRows);
export const cleanupPlan = (path) => read('cleanup_plan', { path });
// Asked only of another machine: its commit identity for the repository, or nothing.
export const fleetIdentity = (path) => read('fleet_identity', { path });

// `target`: kind "branch" or "remote" with `name`, or "commit" with `id`. Answers the whole
// outcome; its command lines are kept for the status log as for a change.
export async function checkout(path, target) {
  const outcome = await callRepository('checkout', { path, target });
  keepCommands(path, outcome?.commands);
  return outcome;
}

// Commands without a repository key, which therefore always run here.
export const pickRepositoryFolder = () => callRepository('pick_repository_folder');
export const cloneDestination = (profileId, url) => callRepository('clone_destination', { profileId, url });
export const answerJobQuestion = (jobId, answer) => callRepository('answer_job_question', { jobId, answer });
export const adoptAgentJob = (jobId) => callRepository('adopt_agent_job', { jobId });
