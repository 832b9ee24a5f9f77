import { describe, expect, it } from 'vitest';
import { followJob } from '@/backend/followJob.js';
import { installFakeBridge } from '../support/fakeBridge.js';

describe('followJob', () => {
  it('delivers the events that arrive before the job id, in order, and none of another job', async () => {
    const bridge = installFakeBridge();
    const seen = [];
    const followed = await followJob(
      async () => {
        bridge.emit('job-event', { job_id: 'j1', event: { kind: 'progress', message: 'one' } });
        bridge.emit('job-event', { job_id: 'j2', event: { kind: 'progress', message: 'other' } });
        bridge.emit('job-event', { job_id: 'j1', event: { kind: 'progress', message: 'two' } });
        return 'j1';
      },
      (event, jobId) => seen.push([jobId, event.message]),
    );
    bridge.emit('job-event', { job_id: 'j1', event: { kind: 'failed', error: 'x' } });
    bridge.emit('job-event', { job_id: 'j2', event: { kind: 'failed', error: 'y' } });
    expect(followed.jobId).toBe('j1');
    expect(seen).toEqual([
      ['j1', 'one'],
      ['j1', 'two'],
      ['j1', undefined],
    ]);
    followed.unlisten();
    expect(bridge.subscriptions).toEqual([]);
  });

  it('ends the subscription and rejects with the start error', async () => {
    const bridge = installFakeBridge();
    await expect(
      followJob(
        () => Promise.reject('a job is already running for /r'),
        () => {},
      ),
    ).rejects.toBe('a job is already running for /r');
    await Promise.resolve();
    expect(bridge.subscriptions).toEqual([]);
    expect(bridge.callsOf('plugin:event|listen')[0].args).toMatchObject({ event: 'job-event', target: { kind: 'Any' } });
  });
});
