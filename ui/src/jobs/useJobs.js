// The jobs store, one for the whole front end: per-repository job state, jobs started four
// repositories at a time in bulk runs, and the queue of questions jobs ask.
import * as starts from '@/backend/calls/jobStarts.js';
import { adoptAgentJob } from '@/backend/calls/repositoryReads.js';
import { isNoRemoteError } from '@/backend/errorText.js';
import { onAgentJob } from '@/backend/events.js';
import { keepCommands } from '@/backend/pendingCommands.js';
import { entryTone, fetchSummaryText } from '@/statusLog/entryTexts.js';
import { recordResult } from '@/statusLog/logLists.js';
import { useLibrary } from '@/stores/useLibrary.js';
import { ensureState, running, stateOf, states } from './jobStates.js';
import { runPool } from './runPool.js';
import { isShareable, newRun, questionKey, storeAnswer } from './runAnswers.js';
import { questions, readStatus, runJob, sendAnswer } from './runJob.js';

const BULK_LIMIT = 4;

const isBusy = (state) => state.fetching || state.checking || state.syncing;
const authOf = (repo) => useLibrary().repoAuth(repo);

// A repository without a remote has nothing to fetch: a bulk fetch skips it, as Pull all does,
// instead of failing it at every run.
const NO_REMOTE = 'no remote to fetch from';

function fetchEnded(repo, state, keep, event) {
  if (keep && event.kind === 'failed' && isNoRemoteError(event.error)) {
    state.lastFetch = { at: Date.now(), summary: null, error: null, skipped: NO_REMOTE };
    state.fetching = false;
    return;
  }
  if (keep && event.kind === 'failed') recordResult(repo.id, 'error', event.error, []);
  if (keep && event.kind === 'done') {
    const text = fetchSummaryText(event.summary);
    if (!text.endsWith('already up to date.')) recordResult(repo.id, 'success', text, event.commands);
  }
  if (!keep && event.kind === 'done') keepCommands(repo.path, event.commands);
  if (event.kind === 'done') state.lastFetch = { at: Date.now(), summary: event.summary ?? null, error: null };
  else if (event.kind === 'failed') state.lastFetch = { at: Date.now(), summary: null, error: event.error };
  state.fetching = false;
}

function fetchOne(repo, run, keep) {
  const state = ensureState(repo.id);
  if (isBusy(state)) return Promise.resolve();
  state.fetching = true;
  const auth = authOf(repo);
  return runJob(repo, run, () => starts.startFetchJob(repo.path, auth), (event) => fetchEnded(repo, state, keep, event));
}

function syncEnded(repo, state, event) {
  if (event.kind === 'synced') state.lastSync = { at: Date.now(), message: event.message ?? null, error: null };
  else if (event.kind === 'failed') state.lastSync = { at: Date.now(), message: null, error: event.error };
  state.syncing = false;
}

// A job of the `syncing` kind; `start` (auth) starts it. `after` sees the final event first.
function syncJob(repo, start, run = newRun(), after = null) {
  const state = ensureState(repo.id);
  if (isBusy(state)) return Promise.resolve();
  state.syncing = true;
  const auth = authOf(repo);
  return runJob(
    repo,
    run,
    () => start(auth),
    (event) => {
      if (after) after(event);
      else if (event.kind === 'synced') keepCommands(repo.path, event.commands);
      syncEnded(repo, state, event);
    },
  );
}

function check(repo, remote) {
  const state = ensureState(repo.id);
  if (isBusy(state)) return Promise.resolve();
  state.checking = true;
  const auth = authOf(repo);
  return runJob(
    repo,
    newRun(),
    () => starts.startCheckJob(repo.path, remote, auth),
    (event) => {
      if (event.kind === 'checked') {
        keepCommands(repo.path, event.commands);
        state.lastCheck = { at: Date.now(), failures: event.failures ?? [], error: null };
      } else if (event.kind === 'failed') {
        state.lastCheck = { at: Date.now(), failures: [], error: event.error };
      }
      state.checking = false;
    },
  );
}

function refresh(repos, { keep = false } = {}) {
  const run = newRun();
  return runPool(repos, BULK_LIMIT, (repo) => fetchOne(repo, run, keep));
}

function pullAll(items) {
  const run = newRun();
  return runPool(items, BULK_LIMIT, ({ repo, branch }) =>
    syncJob(repo, (auth) => starts.startPullJob(repo.path, branch, auth), run, (event) => {
      if (event.kind === 'synced') recordResult(repo.id, entryTone(event.message), event.message, event.commands);
      else if (event.kind === 'failed') recordResult(repo.id, 'error', event.error, []);
    }),
  );
}

const loadStatuses = (repos) => runPool(repos, BULK_LIMIT, readStatus);

// Answers the entry and, when the answer may be shared, every waiting entry of its run that asks
// the same; later questions of the run get it without asking.
async function answer(pending, given) {
  const shared = isShareable(given);
  storeAnswer(pending.run, pending.question, given);
  const key = questionKey(pending.question);
  const targets = questions.filter(
    (entry) => entry === pending || (shared && entry.run === pending.run && questionKey(entry.question) === key),
  );
  for (const target of targets) questions.splice(questions.indexOf(target), 1);
  await Promise.all(targets.map((target) => sendAnswer(target.jobId, target.questionId, given)));
}

// Follows the jobs agents start on library repositories, as the window's own.
function adoptAgentJobs() {
  return onAgentJob(({ jobId, repoId, kind }) => {
    const repo = useLibrary().findRepo(repoId);
    if (!repo || (kind !== 'fetch' && kind !== 'push')) return;
    const state = ensureState(repo.id);
    const flag = kind === 'fetch' ? 'fetching' : 'syncing';
    state[flag] = true;
    runJob(
      repo,
      newRun(),
      () => adoptAgentJob(jobId).then(() => jobId),
      (event) => {
        if (kind === 'fetch') {
          if (event.kind === 'done') state.lastFetch = { at: Date.now(), summary: event.summary ?? null, error: null };
          else if (event.kind === 'failed') state.lastFetch = { at: Date.now(), summary: null, error: event.error };
          state.fetching = false;
        } else {
          syncEnded(repo, state, event);
        }
      },
      true,
    );
  });
}

const store = {
  questions,
  running,
  states,
  stateOf,
  ensureState,
  loadStatuses,
  readStatus,
  refresh,
  check,
  push: (repo, request) => syncJob(repo, (auth) => starts.startPushJob(repo.path, request, auth)),
  pull: (repo, branch) => syncJob(repo, (auth) => starts.startPullJob(repo.path, branch, auth)),
  pullAll,
  pullAllBranches: (repo) => syncJob(repo, (auth) => starts.startPullAllJob(repo.path, auth)),
  lfsPull: (repo) => syncJob(repo, (auth) => starts.startLfsPullJob(repo.path, auth)),
  lfsLock: (repo, action) => syncJob(repo, (auth) => starts.startLfsLockJob(repo.path, action, auth)),
  updateSubmodules: (repo, paths) => syncJob(repo, (auth) => starts.startUpdateSubmodulesJob(repo.path, paths, auth)),
  align: (repo, plan) => syncJob(repo, (auth) => starts.startAlignJob(repo.path, plan, auth)),
  pushTag: (repo, tag, remote) => syncJob(repo, (auth) => starts.startPushTagJob(repo.path, tag, remote, auth)),
  deleteRemote: (repo, request) => syncJob(repo, (auth) => starts.startDeleteRemoteJob(repo.path, request, auth)),
  answer,
  adoptAgentJobs,
};

export function useJobs() {
  return store;
}
