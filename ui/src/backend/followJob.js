// Following one job without losing any of its events: the subscription stands before the job is
// started, and what arrives before its id is known waits in a buffer.
import { listen } from './bridge.js';
import { toJobEvent } from './forms/jobs.js';

// `start` calls one job-starting command and answers the job id; `onEvent` (event, jobId) gets
// each of that job's events in arrival order. Answers `jobId` and `unlisten`.
export async function followJob(start, onEvent) {
  let jobId = null;
  const buffered = [];
  const unlisten = await listen('job-event', ({ payload }) => {
    if (jobId === null) buffered.push(payload);
    else if (payload.job_id === jobId) onEvent(toJobEvent(payload.event), jobId);
  });
  let id;
  try {
    id = await start();
  } catch (error) {
    unlisten();
    throw error;
  }
  jobId = id;
  for (const payload of buffered.splice(0)) {
    if (payload.job_id === jobId) onEvent(toJobEvent(payload.event), jobId);
  }
  return { jobId, unlisten };
}
