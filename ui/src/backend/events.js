// Subscriptions to the back end's events; each resolves with the function that ends it.
import { listen } from './bridge.js';
import { toAgentStatus } from './forms/agents.js';
import { toLogEntry } from './forms/app.js';
import { toFleetStatus } from './forms/fleet.js';
import { toFetchSummary } from './forms/jobs.js';

export const onAgentStatus = (handler) => listen('agent-status', (e) => handler(toAgentStatus(e.payload)));

export const onAgentJob = (handler) =>
  listen('agent-job', (e) => handler({ jobId: e.payload.job_id, repoId: e.payload.repo_id, kind: e.payload.kind }));

export const onAgentActivity = (handler) =>
  listen('agent-activity', (e) => {
    const p = e.payload;
    const activity = { repoId: p.repo_id, tool: p.tool, message: p.message, commands: p.commands ?? [] };
    if (p.summary != null) activity.summary = toFetchSummary(p.summary);
    handler(activity);
  });

export const onLogEntry = (handler) => listen('log-entry', (e) => handler(toLogEntry(e.payload)));

export const onFleetStatus = (handler) => listen('fleet-status', (e) => handler(toFleetStatus(e.payload)));

// The payload is not read: the fleet grid is read again instead.
export const onFleetStatuses = (handler) => listen('fleet-statuses', () => handler());
