// The repository client the fleet routines run on: the ordinary repository commands, a fleet path
// rerouted to its machine, with this machine's key and identity for its own library folders.
// Jobs never wait for the user: a question is cancelled at once and the failure says why.
import { answerJobQuestion, openRepository, workingChanges, checkout } from '@/backend/calls/repositoryReads.js';
import { createCommit, stagePaths } from '@/backend/calls/changeCalls.js';
import { startFetchJob, startPullJob, startPushJob } from '@/backend/calls/jobStarts.js';
import { followJob } from '@/backend/followJob.js';

export function questionReason(question) {
  if (question.kind === 'passphrase') return `it needs the passphrase for ${question.keyPath}`;
  return `it asks whether to trust ${question.host}`;
}

// Resolves with the final "done" or "synced" event; rejects with the job's error text.
export function runRoutineJob(start) {
  return new Promise((resolve, reject) => {
    let reason = null;
    let ended = false;
    let following = null;
    const end = () => {
      ended = true;
      following?.unlisten();
    };
    const onEvent = (event, jobId) => {
      if (ended) return;
      if (event.kind === 'question') {
        reason = questionReason(event.question);
        answerJobQuestion(jobId, { kind: 'cancel' }).catch(() => {});
      } else if (event.kind === 'done' || event.kind === 'synced') {
        end();
        resolve(event);
      } else if (event.kind === 'failed') {
        end();
        reject(new Error(reason ? `${event.error} — ${reason}: run it from the repository instead` : event.error));
      }
    };
    followJob(start, onEvent).then((started) => {
      following = started;
      if (ended) started.unlisten();
    }, reject);
  });
}

// `library`: the library store. Only a folder of this machine's library has a key and identity.
export function routineClient(library) {
  const repoAt = (path) => library.library.value.repos.find((r) => r.path === path) ?? null;
  const auth = (path) => {
    const repo = repoAt(path);
    return repo ? library.repoAuth(repo) : { sshKeyPath: null, useAgent: false };
  };
  const identity = (path) => {
    const repo = repoAt(path);
    return (repo && library.repoIdentity(repo)) ?? { name: '', email: '' };
  };
  return {
    snapshot: openRepository,
    changes: workingChanges,
    stage: stagePaths,
    commit: (path, message) => createCommit(path, message, '', identity(path)),
    checkout,
    async push(path, request) {
      const event = await runRoutineJob(() => startPushJob(path, request, auth(path)));
      return event.kind === 'synced' ? event.message : '';
    },
    async fetch(path) {
      const event = await runRoutineJob(() => startFetchJob(path, auth(path)));
      return event.kind === 'done' ? (event.summary?.newCommits ?? 0) : 0;
    },
    async pull(path, branch) {
      const event = await runRoutineJob(() => startPullJob(path, branch, auth(path)));
      return event.kind === 'synced' ? event.message : '';
    },
  };
}
