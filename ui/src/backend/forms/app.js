// The application's information, the activity log's entries and the practice repository's
// replies in the front end's form.
import { toLibrary } from './library.js';

export function toAppInfo(i) {
  return {
    name: i.name,
    version: i.version,
    identifier: i.identifier,
    dataDir: i.data_dir,
    debugBuild: i.debug_build,
  };
}

export function toLogEntry(e) {
  return {
    id: e.id,
    time: e.time,
    repoId: e.repo_id,
    repo: e.repo,
    kind: e.kind,
    text: e.text,
    commands: e.commands ?? [],
    agent: e.agent ?? false,
    agentName: e.agent_name ?? null,
    agentId: e.agent_id ?? null,
  };
}

export function toLogPage(r) {
  return { entries: (r.entries ?? []).map(toLogEntry), more: r.more };
}

export function toPracticeStatus(r) {
  return { path: r.path, exists: r.exists, repoId: r.repo_id };
}

export function toPracticeBuild(r) {
  return { library: toLibrary(r.library), repoId: r.repo_id };
}
