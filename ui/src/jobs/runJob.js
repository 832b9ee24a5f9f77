// Running one job of a library repository: its progress, its questions (answered from the run
// when the run already knows the answer, else queued for the user), its end and the status
// re-read that follows.
import { reactive } from 'vue';
import { followJob } from '@/backend/followJob.js';
import { errorText } from '@/backend/errorText.js';
import { answerJobQuestion, repoStatus } from '@/backend/calls/repositoryReads.js';
import { ensureState } from './jobStates.js';
import { questionKey, reuseAnswer } from './runAnswers.js';

// The questions waiting for the user, in the order they arrived, for the whole front end.
export const questions = reactive([]);

export function dropQuestionsOf(jobId) {
  for (let at = questions.length - 1; at >= 0; at--) {
    if (questions[at].jobId === jobId) questions.splice(at, 1);
  }
}

// The answer names its question, so that the job never takes it for a later one. A refused
// answer means the job has gone or the question was answered; either is reported on its own.
export function sendAnswer(jobId, questionId, answer) {
  return answerJobQuestion(jobId, { ...answer, question_id: questionId }).catch(() => {});
}

export async function readStatus(repo) {
  const state = ensureState(repo.id);
  try {
    state.status = await repoStatus(repo.path);
    state.statusError = null;
  } catch (error) {
    state.status = null;
    state.statusError = errorText(error);
  }
}

const endingKinds = new Set(['done', 'checked', 'synced', 'failed']);

// Answers once the job has ended, `onEnd` has had its final event and the status is read again.
export function runJob(repo, run, start, onEnd, agent = false) {
  const state = ensureState(repo.id);
  state.progress = 'Starting…';
  state.progressAgent = agent;
  const autoAnswered = new Set();
  let unlisten = null;
  let ended = false;
  let jobId = null;

  return new Promise((resolve) => {
    async function end(event) {
      if (ended) return;
      ended = true;
      unlisten?.();
      if (jobId != null) dropQuestionsOf(jobId);
      state.progress = null;
      onEnd(event);
      await readStatus(repo);
      resolve();
    }

    function onQuestion(question, questionId, id) {
      const key = questionKey(question);
      const stored = autoAnswered.has(key) ? null : reuseAnswer(run, question);
      if (stored) {
        autoAnswered.add(key);
        sendAnswer(id, questionId, stored);
        return;
      }
      state.progress = null;
      questions.push({ jobId: id, questionId, repoId: repo.id, repoName: repo.name, question, run, agent });
    }

    function onEvent(event, id) {
      jobId = id;
      if (ended) return;
      if (event.kind === 'progress') state.progress = event.message;
      else if (event.kind === 'question') onQuestion(event.question, event.questionId, id);
      else if (endingKinds.has(event.kind)) end(event);
    }

    followJob(start, onEvent).then(
      (followed) => {
        jobId = followed.jobId;
        unlisten = followed.unlisten;
        if (ended) unlisten();
      },
      (error) => end({ kind: 'failed', error: errorText(error) }),
    );
  });
}
